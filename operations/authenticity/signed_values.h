#pragma once
// The signature data of the signed block (the AUTH_SIGNATURE_SIZE bytes after the two
// names): the archive signature, the creator's public key and the creator's certificate,
// each a 1-byte length and that many bytes, then zero bytes to the end of the area.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "operations/authenticity/signing.h"

namespace qob {

struct SignedValues {
  Signature ArchiveSignature{};
  std::vector<std::uint8_t> PublicKey;
  Signature Certificate{};
};

// AUTH_SIGNATURE_SIZE bytes.
std::vector<std::uint8_t> EncodeSignedValues(const SignedValues& values);
// Nothing when a length runs past the area or a value is not of its scheme's size.
std::optional<SignedValues> DecodeSignedValues(std::span<const std::uint8_t> area);

}  // namespace qob
