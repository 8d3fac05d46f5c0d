#pragma once
// The fixed values the archive ciphers start from. They are part of the archive format:
// an encrypted archive can be read only with exactly these values.

#include <array>
#include <cstdint>

namespace qob::cipher {

// The block cipher's key words before the password is mixed in.
extern const std::array<std::uint32_t, 4> INITIAL_KEYS;
// The block cipher's byte substitution before the password permutes it; a permutation
// of 0..255, so that the substitution stays invertible byte by byte.
extern const std::array<std::uint8_t, 256> INITIAL_SUBSTITUTION;

// Added to the first method-15 stream key before every byte.
extern const std::uint16_t STREAM15_INCREMENT;
// The built-in keys of the two older stream ciphers (authenticity data, old comments).
extern const std::array<std::uint16_t, 4> FIXED_STREAM15_KEYS;
extern const std::array<std::uint8_t, 3> FIXED_STREAM13_KEYS;

}  // namespace qob::cipher
