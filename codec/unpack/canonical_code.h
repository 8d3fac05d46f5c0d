#pragma once
// The canonical code of one symbol, numbered as the decode tables number it (codes of one
// length are consecutive in symbol order, shorter codes come first). The compressor needs
// the code of the table-change symbol to continue a stream the decoder has read.

#include <cstdint>

namespace qob {

struct SymbolCode {
  std::uint32_t Code = 0;   // most significant bit first, Length bits
  std::uint8_t Length = 0;  // 0: the symbol has no code
};

SymbolCode CanonicalCodeOf(const std::uint8_t* lengths, int count, int symbol);

}  // namespace qob
