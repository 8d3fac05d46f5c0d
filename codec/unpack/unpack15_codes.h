#pragma once
// The fixed prefix codes of the version-15 stream. Numbers are coded in families: a
// family's code for a number depends only on the top 12 bits of the next 16 input bits
// (most significant first), so each family is a 4096-entry lookup table built once from
// its limits and bases. Short-match codes are up to 8 bits long and come in two table
// sets; the buffer-60 toggle lengthens one code of each set from 3 to 4 bits, which
// makes room for code 14.

#include <cstdint>

namespace qob {

enum class Version15Family : std::uint8_t { L1, L2, H0, H1, H2, H3, H4 };
inline constexpr int VERSION15_FAMILIES = 7;

struct Version15Number {
  std::uint32_t Value;  // 0..256
  std::uint32_t Bits;   // code length, 2..12
};

// The number that the 16 bits of peek begin with in the family, and its length.
Version15Number LookUpNumber(Version15Family family, std::uint32_t peek);

struct Version15ShortCode {
  std::uint32_t Code;  // 0..14
  std::uint32_t Bits;  // 1..8
};

// The short-match code that the top 8 bits of peek begin with. secondSet: the table set
// of a high short-length average; toggle: the buffer-60 toggle (0 or 1).
Version15ShortCode LookUpShortCode(bool secondSet, std::uint32_t toggle, std::uint32_t peek);

}  // namespace qob
