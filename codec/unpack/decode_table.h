#pragma once
// Huffman decode tables for the code tables carried in the stream.
//
// The format defines decoding by a comparison tree: peek 16 bits, clear the lowest, find
// the shortest code length L whose limit is above the peek (length 15 when none of 1..14
// is), and index the symbol list by the first index of L plus the peek's offset above the
// previous limit; an index past the alphabet gives the list's first entry. That rule gives
// a result for every set of code lengths, complete or not, and damaged or hand-made
// streams may carry incomplete or over-subscribed sets, so the lookup table must agree
// with the tree on all of them, not only on the sets a compressor writes.
//
// It does: a limit of length L <= QUICK_BITS is a multiple of 2^(16 - L) (or saturated),
// so whether a peek decodes to a code of at most QUICK_BITS bits, and to which symbol, is
// decided by its first QUICK_BITS bits alone. Those results are stored per prefix; the
// few longer codes fall back to the limits.

#include <array>
#include <cstdint>

#include "codec/common/stream_format.h"

namespace qob {

inline constexpr int QUICK_BITS = 10;
inline constexpr int MAX_TABLE_SYMBOLS = stream::MAIN_SYMBOLS;  // the largest alphabet
// A quick entry packs symbol << 4 | code length; the symbol must fit above the length.
static_assert(MAX_TABLE_SYMBOLS < (1 << 12) && stream::MAX_CODE_LENGTH < 16,
              "a quick entry is symbol << 4 | length in 16 bits");

struct DecodeTable {
  std::uint32_t SymbolCount = 0;
  std::array<std::uint32_t, 16> Limit{};       // Limit[L]: first 16-bit peek past the codes of length <= L
  std::array<std::uint32_t, 16> FirstIndex{};  // FirstIndex[L]: list index of the first code of length L
  // Symbols in code order. A build writes only as many entries as the set has codes, so
  // the others keep what an earlier build of this table left: incomplete sets can decode
  // to them, and the comparison tree sees the same leftovers.
  std::array<std::uint16_t, MAX_TABLE_SYMBOLS> Symbols{};
  std::array<std::uint16_t, 1 << QUICK_BITS> Quick{};  // 0: the code is longer than QUICK_BITS
};

// Builds table from count code lengths (each taken & 15): the canonical prefix code in
// which codes of one length are consecutive in symbol order and shorter codes come first.
void BuildDecodeTable(const std::uint8_t* lengths, int count, DecodeTable& table);

struct DecodedSymbol {
  std::uint32_t Symbol;
  std::uint32_t Length;  // bits the code takes
};

// The comparison tree's result for codes longer than QUICK_BITS; peek16 has bit 0 clear.
DecodedSymbol DecodeLongCode(const DecodeTable& table, std::uint32_t peek16);

// Decodes the symbol at the start of bits (the next input bits, left-aligned; at least 16
// valid). Does not consume anything: the caller skips Length bits.
inline DecodedSymbol DecodeSymbol(const DecodeTable& table, std::uint64_t bits) {
  const std::uint32_t entry = table.Quick[bits >> (64 - QUICK_BITS)];
  if (entry != 0) return {entry >> 4, entry & 15};
  return DecodeLongCode(table, static_cast<std::uint32_t>(bits >> 48) & 0xFFFE);
}

}  // namespace qob
