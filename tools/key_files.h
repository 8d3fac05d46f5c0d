#pragma once
// Private key files of the key tools: one line with the key's hexadecimal text, readable
// by its owner only.

#include <optional>
#include <string>

#include "operations/authenticity/signing.h"

namespace qob::tools {

// Creates the file (it must not exist yet: a key is never overwritten) with mode 0600.
// False, with errno set, on failure.
bool WritePrivateKeyFile(const std::string& path, const SecretBytes& key);

// The key of a file written by WritePrivateKeyFile. Nothing, with a message on stderr,
// when the file cannot be read, is readable by group or others, or holds no key.
std::optional<SecretBytes> ReadPrivateKeyFile(const std::string& path);

}  // namespace qob::tools
