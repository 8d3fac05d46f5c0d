#include "codec/unpack/decode_table.h"

#include <algorithm>

namespace qob {

namespace {

constexpr std::uint32_t SATURATED = 0xFFFF;
constexpr int SHIFT = 16 - QUICK_BITS;  // peek bits below the quick prefix

// The symbol the comparison tree finds for index, which must already be known to belong
// to code length L.
std::uint16_t SymbolAt(const DecodeTable& table, std::uint32_t index) {
  return table.Symbols[index < table.SymbolCount ? index : 0];
}

}  // namespace

void BuildDecodeTable(const std::uint8_t* lengths, int count, DecodeTable& table) {
  std::array<std::uint32_t, 16> perLength{};
  for (int i = 0; i < count; ++i) ++perLength[lengths[i] & 15];
  perLength[0] = 0;

  // Limits of an over-subscribed set pass 16 bits; they saturate, which keeps them in
  // order and makes every peek (at most 0xFFFE) fall below them.
  std::uint64_t running = 0;
  table.Limit[0] = 0;
  table.FirstIndex[0] = 0;
  for (int length = 1; length <= 15; ++length) {
    running = 2 * (running + perLength[length]);
    table.Limit[length] =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(running << (15 - length), SATURATED));
    table.FirstIndex[length] = table.FirstIndex[length - 1] + perLength[length - 1];
  }

  std::array<std::uint32_t, 16> cursor = table.FirstIndex;
  for (int i = 0; i < count; ++i) {
    const int length = lengths[i] & 15;
    if (length != 0) table.Symbols[cursor[length]++] = static_cast<std::uint16_t>(i);
  }
  table.SymbolCount = static_cast<std::uint32_t>(count);

  // Quick entries: prefixes whose peeks fall into [Limit[L-1], Limit[L]) for L <= QUICK_BITS.
  // Both limits are multiples of 2^(16 - L) there, a saturated one standing for 0x10000,
  // so the range is whole codes of length L, each filling a run of 2^(QUICK_BITS - L)
  // prefixes with one entry.
  std::uint16_t* quick = table.Quick.data();
  std::uint32_t prefix = 0;
  for (int length = 1; length <= QUICK_BITS; ++length) {
    const std::uint32_t low = table.Limit[length - 1];
    if (low == SATURATED) break;
    const std::uint32_t high = table.Limit[length] == SATURATED ? 0x10000 : table.Limit[length];
    const std::uint32_t end = high >> SHIFT;
    const std::uint32_t run = 1u << (QUICK_BITS - length);
    for (std::uint32_t index = table.FirstIndex[length]; prefix < end; prefix += run, ++index)
      std::fill_n(quick + prefix, run, static_cast<std::uint16_t>(SymbolAt(table, index) << 4 | length));
  }
  std::fill(quick + prefix, quick + table.Quick.size(), std::uint16_t{0});
}

DecodedSymbol DecodeLongCode(const DecodeTable& table, std::uint32_t peek16) {
  // The quick prefix was not decided, so peek16 is not below Limit[QUICK_BITS].
  std::uint32_t length = QUICK_BITS + 1;
  while (length < 15 && peek16 >= table.Limit[length]) ++length;
  const std::uint32_t index =
      table.FirstIndex[length] + ((peek16 - table.Limit[length - 1]) >> (16 - length));
  return {SymbolAt(table, index), length};
}

}  // namespace qob
