#pragma once
// Huffman code lengths with the format's 15-bit limit, and the canonical codes that the
// decoder derives from them.

#include <cstdint>

namespace qob::pack {

// Code lengths for count symbols (at most 1028) with frequencies freq. A table with a
// single used symbol gets a second one (symbol 1 beside symbol 0, else symbol 0), so
// that every used symbol has a code of at least one bit. Unused symbols get length 0;
// so do all symbols of a table with none used. The construction is deterministic (a
// binary heap with a fixed tie order), so that equal input gives equal output.
void BuildCodeLengths(const std::uint32_t* freq, int count, std::uint8_t* lengths);

// Canonical codes (shorter codes first, one length in symbol order), to be written most
// significant bit first.
void BuildCanonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

}  // namespace qob::pack
