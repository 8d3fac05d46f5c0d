/*
 * Builds and reads canonical Huffman tables the plain way. ReferenceBuild turns a length set into
 * a 16-bit limit per length, the list index where each length's symbols start, and the symbols
 * sorted by length and then by number. ReferenceDecode finds the length from the limits and
 * indexes the list. For 3,3,3,3,3,2,4,4, the limits for lengths 2 to 4 are 0x4000, 0xE000 and
 * 0xFFFF.
 */
#include "tests/codec/unpack/reference_decode_table.h"

namespace qob::test {

void ReferenceBuild(const std::vector<std::uint8_t>& lengths, ReferenceTable& table) {
  std::uint32_t count[16] = {};
  for (std::uint8_t length : lengths) ++count[length & 15];
  count[0] = 0;
  table.Limit[0] = 0;
  table.FirstIndex[0] = 0;
  std::uint32_t n = 0;
  for (int l = 1; l <= 15; ++l) {
    n = 2 * (n + count[l]);
    const std::uint32_t limit = n << (15 - l);
    table.Limit[l] = limit > 0xFFFF ? 0xFFFF : limit;
    table.FirstIndex[l] = table.FirstIndex[l - 1] + count[l - 1];
  }
  std::uint32_t cursor[16];
  for (int l = 0; l < 16; ++l) cursor[l] = table.FirstIndex[l];
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const int l = lengths[i] & 15;
    if (l != 0) table.Symbols[cursor[l]++] = static_cast<std::uint32_t>(i);
  }
  table.SymbolCount = static_cast<std::uint32_t>(lengths.size());
}

ReferenceResult ReferenceDecode(const ReferenceTable& table, std::uint32_t peek) {
  // Clearing the low bit keeps v at most 0xFFFE, below any limit capped at 0xFFFF, so a peek of
  // 0xFFFF still stops at a complete set's longest length.
  const std::uint32_t v = peek & 0xFFFE;
  const auto& limit = table.Limit;
  std::uint32_t l;
  if (v < limit[8]) {
    if (v < limit[4]) {
      if (v < limit[2])
        l = v < limit[1] ? 1 : 2;
      else
        l = v < limit[3] ? 3 : 4;
    } else {
      if (v < limit[6])
        l = v < limit[5] ? 5 : 6;
      else
        l = v < limit[7] ? 7 : 8;
    }
  } else {
    if (v < limit[12]) {
      if (v < limit[10])
        l = v < limit[9] ? 9 : 10;
      else
        l = v < limit[11] ? 11 : 12;
    } else {
      if (v < limit[14])
        l = v < limit[13] ? 13 : 14;
      else
        l = 15;
    }
  }
  // For G, the peek 0xEFFF gives v = 0xEFFE, below limit[4] but not limit[3] = 0xE000, so l is 4
  // and the index is 6 + 0, which holds symbol 6.
  std::uint32_t index = table.FirstIndex[l] + ((v - limit[l - 1]) >> (16 - l));
  if (index >= table.SymbolCount) index = 0;
  return {table.Symbols[index], l};
}

}  // namespace qob::test
