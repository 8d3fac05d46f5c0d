#include "codec/checksum/checksum16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace qob {
namespace {

// Values worked out by hand from the rule "add the byte, then rotate left by one".
TEST(Checksum16Test, KnownValues) {
  EXPECT_EQ(Checksum16(""), 0u);
  EXPECT_EQ(Checksum16("a"), 0x00C2u);    // 0x61 -> 0xC2
  EXPECT_EQ(Checksum16("ab"), 0x0248u);   // 0xC2 + 0x62 = 0x124 -> 0x248
  EXPECT_EQ(Checksum16("abc"), 0x0556u);  // 0x248 + 0x63 = 0x2AB -> 0x556
}

TEST(Checksum16Test, RotationCarriesBit15IntoBit0AndTheSumWrapsAt16Bits) {
  const std::uint8_t one = 0x01, high = 0x80, zero = 0x00;
  // 0x7F80 + 0x80 = 0x8000: the rotation moves bit 15 to bit 0.
  EXPECT_EQ(Checksum16Update(0x7F80, &high, 1), 0x0001u);
  // 0xC000 + 0: bits 15 and 14 rotate to 0 and 15.
  EXPECT_EQ(Checksum16Update(0xC000, &zero, 1), 0x8001u);
  // 0xFFFF + 1 wraps to 0 before the rotation; no carry survives into bit 0.
  EXPECT_EQ(Checksum16Update(0xFFFF, &one, 1), 0x0000u);
}

TEST(Checksum16Test, ContinuingARunningValueEqualsOnePass) {
  std::vector<std::uint8_t> data(300);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
  std::uint16_t whole = Checksum16(data.data(), data.size());
  std::uint16_t running = Checksum16Update(CHECKSUM16_START, data.data(), 123);
  running = Checksum16Update(running, data.data() + 123, data.size() - 123);
  EXPECT_EQ(running, whole);
}

}  // namespace
}  // namespace qob
