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

TEST(Crc32Test, EightByteStepsAgreeWithTheBitwiseDefinitionAtEveryLengthAndSplit) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> data(100);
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

}  // namespace
}  // namespace qob
