#include "codec/checksum/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace qob {
namespace {

std::uint32_t BitwiseCrc(const std::vector<std::uint8_t>& data) {
  std::uint32_t crc = CRC32_START;
  for (std::uint8_t byte : data) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(Crc32("abc"), 0x352441C2u);
  EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(""), 0u);
}

// Short buffers take the table steps, buffers of 64 bytes and more the folding steps
// with a table tail: every length up to a few folding rounds, split at an odd place so
// that the second part starts unaligned and continues a running value.
TEST(Crc32Test, AgreesWithTheBitwiseDefinitionAtEveryLengthAndSplit) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(400);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  for (std::size_t length = 0; length <= data.size(); ++length) {
    std::vector<std::uint8_t> part(data.begin(), data.begin() + length);
    std::uint32_t expected = BitwiseCrc(part);
    ASSERT_EQ(Crc32(part.data(), part.size()), expected) << "length " << length;
    std::size_t split = length / 3;
    std::uint32_t running = Crc32Update(CRC32_START, part.data(), split);
    running = Crc32Update(running, part.data() + split, length - split);
    ASSERT_EQ(~running, expected) << "split at " << split;
  }
}

TEST(Crc32Test, LongBuffersOfRepeatedAndRandomBytes) {
  std::mt19937 random(11);
  std::vector<std::uint8_t> noise(1 << 20);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  for (const auto& data :
       {std::vector<std::uint8_t>(100000, 0), std::vector<std::uint8_t>(100000, 0xFF), noise})
    EXPECT_EQ(Crc32(data.data(), data.size()), BitwiseCrc(data)) << "size " << data.size();
}

}  // namespace
}  // namespace qob
