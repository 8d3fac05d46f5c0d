#include "codec/checksum/crc32.h"

namespace qob {

namespace {

// Slicing by eight: table k holds the CRC of a byte followed by k zero bytes, so eight
// input bytes are folded in with eight independent lookups per step.
using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr SliceTables BuildTables() {
  SliceTables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
  return tables;
}

constexpr SliceTables TABLES = BuildTables();
static_assert(TABLES[0][1] == 0x77073096, "the reflected IEEE polynomial table");

}  // namespace

const std::array<std::uint32_t, 256>& Crc32Table() { return TABLES[0]; }

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (size >= 8) {
    std::uint32_t low = crc ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    crc = TABLES[7][low & 0xFF] ^ TABLES[6][(low >> 8) & 0xFF] ^ TABLES[5][(low >> 16) & 0xFF] ^
          TABLES[4][low >> 24] ^ TABLES[3][p[4]] ^ TABLES[2][p[5]] ^ TABLES[1][p[6]] ^ TABLES[0][p[7]];
    p += 8;
    size -= 8;
  }
  while (size--) crc = TABLES[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace qob
