#include "codec/unpack/unpack15_codes.h"

#include <array>

namespace qob {

namespace {

// The table of one code family: numbers start at `Start` bits; each limit the top 12
// bits reach adds a bit. The result is the offset above the last limit passed, in the
// final bit count's resolution, plus the base of that bit count. The last limits
// (0xFFFF) are never reached, since only the top 12 bits count.
struct CodeFamily {
  std::uint32_t Start;
  std::array<std::uint32_t, 11> Limits;  // 0 ends the list early
  std::array<std::uint32_t, 13> Bases;   // by final bit count
};

constexpr std::array<CodeFamily, VERSION15_FAMILIES> FAMILIES = {{
    {2,
     {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF200, 0xFFFF},
     {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32}},
    {3,
     {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF240, 0xFFFF},
     {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36}},
    {4,
     {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200, 0xFFFF},
     {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33}},
    {5,
     {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127}},
    {5,
     {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, 0xFFFF, 0xFFFF, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0}},
    {6,
     {0x0800, 0x2400, 0xEE00, 0xFE80, 0xFFFF, 0xFFFF, 0xFFFF},
     {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0}},
    {8, {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}},
}};

Version15Number DecodeByFamilyTable(const CodeFamily& family, std::uint32_t peek) {
  const std::uint32_t w = peek & 0xFFF0;
  std::uint32_t bits = family.Start;
  std::uint32_t previous = 0;
  for (std::uint32_t limit : family.Limits) {
    if (limit == 0 || w < limit) break;
    previous = limit;
    ++bits;
  }
  return {((w - previous) >> (16 - bits)) + family.Bases[bits], bits};
}

// Entries pack a value (9 bits) and a length (4 bits).
using NumberTable = std::array<std::uint16_t, 4096>;

std::array<NumberTable, VERSION15_FAMILIES> BuildNumberTables() {
  std::array<NumberTable, VERSION15_FAMILIES> tables{};
  for (int family = 0; family < VERSION15_FAMILIES; ++family)
    for (std::uint32_t top = 0; top < 4096; ++top) {
      const Version15Number number = DecodeByFamilyTable(FAMILIES[family], top << 4);
      tables[family][top] = static_cast<std::uint16_t>(number.Value | number.Bits << 9);
    }
  return tables;
}

const std::array<NumberTable, VERSION15_FAMILIES>& NumberTables() {
  static const std::array<NumberTable, VERSION15_FAMILIES> tables = BuildNumberTables();
  return tables;
}

// Code k of a set matches when the top L bits of the next 8 bits equal those of X; the
// codes are tried in order, so with the toggle clear code 1 (set 1) or 3 (set 2), 3
// bits long, hides code 14. L = 0 stands for the toggle's length, 3 or 4.
struct ShortSet {
  std::array<std::uint8_t, 15> Lengths;
  std::array<std::uint8_t, 15> Patterns;
};
constexpr ShortSet SHORT_SET_1 = {
    {1, 0, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4},
    {0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0}};
constexpr ShortSet SHORT_SET_2 = {
    {2, 3, 3, 0, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4},
    {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0}};

// Index: set * 512 + toggle * 256 + the next 8 bits; entries pack the code and its length.
using ShortTable = std::array<std::uint8_t, 4 * 256>;

ShortTable BuildShortTable() {
  ShortTable table{};
  for (int set = 0; set < 2; ++set)
    for (std::uint32_t toggle = 0; toggle < 2; ++toggle)
      for (std::uint32_t byte = 0; byte < 256; ++byte) {
        const ShortSet& codes = set == 0 ? SHORT_SET_1 : SHORT_SET_2;
        for (std::uint32_t k = 0; k < 15; ++k) {
          const std::uint32_t length = codes.Lengths[k] == 0 ? toggle + 3 : codes.Lengths[k];
          if (((byte ^ codes.Patterns[k]) >> (8 - length)) == 0) {
            table[set * 512 + toggle * 256 + byte] = static_cast<std::uint8_t>(k | length << 4);
            break;
          }
        }
      }
  return table;
}

const ShortTable& ShortTables() {
  static const ShortTable table = BuildShortTable();
  return table;
}

}  // namespace

Version15Number LookUpNumber(Version15Family family, std::uint32_t peek) {
  const std::uint16_t entry = NumberTables()[static_cast<int>(family)][(peek >> 4) & 0xFFF];
  return {entry & 0x1FFu, static_cast<std::uint32_t>(entry >> 9)};
}

Version15ShortCode LookUpShortCode(bool secondSet, std::uint32_t toggle, std::uint32_t peek) {
  const std::uint8_t entry = ShortTables()[(secondSet ? 512 : 0) + (toggle & 1) * 256 + ((peek >> 8) & 0xFF)];
  return {entry & 0x0Fu, static_cast<std::uint32_t>(entry >> 4)};
}

}  // namespace qob
