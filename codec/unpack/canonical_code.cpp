/*
 * Computes one symbol's canonical code: count codes per length, derive the first code of its
 * length, then add one per earlier symbol of that length.
 */
#include "codec/unpack/canonical_code.h"

#include <array>

namespace qob {

SymbolCode CanonicalCodeOf(const std::uint8_t* lengths, int count, int symbol) {
  if (symbol < 0 || symbol >= count) return {};
  const int length = lengths[symbol] & 15;
  if (length == 0) return {};
  std::array<std::uint32_t, 16> perLength{};
  for (int i = 0; i < count; ++i) ++perLength[lengths[i] & 15];
  // Unused symbols (length 0) take no code space.
  perLength[0] = 0;
  std::uint32_t code = 0;
  // Example: lengths 1, 2, 2 give the first length-2 code (0 + 1) << 1 = 10, so the symbols code
  // as 0, 10, 11.
  for (int l = 1; l <= length; ++l) code = (code + perLength[l - 1]) << 1;
  for (int i = 0; i < symbol; ++i)
    if ((lengths[i] & 15) == length) ++code;
  return {code, static_cast<std::uint8_t>(length)};
}

}  // namespace qob
