#pragma once
// The key against which creators' certificates are checked. It is a setting
// (General/VerificationKey) whose default is the project's own public key: a copy of
// the program may trust another issuer of certificates without being rebuilt.

#include <cstdint>
#include <optional>
#include <vector>

namespace qob {

// The setting's key as 32 bytes; nothing when the stored text is not a key.
std::optional<std::vector<std::uint8_t>> ReadVerificationKey();

}  // namespace qob
