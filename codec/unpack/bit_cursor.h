#pragma once
// Fields taken one after another from a single 64-bit peek of the input. One peek holds
// at least 57 bits, and the largest step of the decoder takes 51: a long match's symbol
// (15), its length bits (5), its distance slot (15) and distance bits (16).

#include <cstdint>

#include "codec/unpack/decode_table.h"

namespace qob {

struct BitCursor {
  explicit BitCursor(std::uint64_t bits) : Bits(bits) {}

  // An n-bit field, n <= 16 (0 gives 0).
  std::uint32_t Take(std::uint32_t count) {
    const auto value = static_cast<std::uint32_t>((Bits >> 48) >> (16 - count));
    Bits <<= count;
    Used += count;
    return value;
  }

  std::uint32_t Decode(const DecodeTable& table) {
    const DecodedSymbol decoded = DecodeSymbol(table, Bits);
    Bits <<= decoded.Length;
    Used += decoded.Length;
    return decoded.Symbol;
  }

  std::uint64_t Bits;
  std::uint32_t Used = 0;  // bits to skip in the input afterwards
};

}  // namespace qob
