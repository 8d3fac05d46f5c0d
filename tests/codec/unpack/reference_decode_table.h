#pragma once
// The format's definition of Huffman decoding, written out plainly for differential tests
// of the lookup-table decoder: limits and first indexes per code length, a comparison
// tree that halves the lengths 1..15, and the first listed symbol for indexes past the
// alphabet. Like the decoder's tables, a table object keeps the list entries an earlier
// build left behind.

#include <array>
#include <cstdint>
#include <vector>

namespace qob::test {

struct ReferenceTable {
  std::uint32_t SymbolCount = 0;
  std::array<std::uint32_t, 16> Limit{};
  std::array<std::uint32_t, 16> FirstIndex{};
  std::vector<std::uint32_t> Symbols = std::vector<std::uint32_t>(298, 0);
};

void ReferenceBuild(const std::vector<std::uint8_t>& lengths, ReferenceTable& table);

struct ReferenceResult {
  std::uint32_t Symbol;
  std::uint32_t Length;
};
// peek: the next 16 input bits.
ReferenceResult ReferenceDecode(const ReferenceTable& table, std::uint32_t peek);

}  // namespace qob::test
