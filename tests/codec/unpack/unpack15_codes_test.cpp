// The fixed codes of the version-15 stream, checked against bit strings worked out by
// hand from the family rule (a family starts at its start bit count, each limit the top
// 16 bits reach adds a bit, and a level's codes count up from the base of its bit count)
// and from the short-match tables. The decoder and the test encoder each keep their own
// copy of the constants, so a constant copied wrong into both would pass every round
// trip; these known answers catch it on either side.

#include "codec/unpack/unpack15_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/v15_encoder.h"

namespace qob {
namespace {

using test::Version15NumberCodeBits;
using test::Version15ShortCodeBits;

std::uint32_t BitsValue(const std::string& bits) {
  return static_cast<std::uint32_t>(std::stoul(bits, nullptr, 2));
}

// The 16 bits the decoder peeks at when the code comes first, followed by zeros or by ones:
// what follows a code must not change how it reads.
std::uint32_t Peek(const std::string& bits, bool onesAfter) {
  const auto length = static_cast<int>(bits.size());
  const std::uint32_t after = onesAfter ? (1u << (16 - length)) - 1 : 0;
  return BitsValue(bits) << (16 - length) | after;
}

// One level of a family: the codes of one bit count, from First to Last (same length),
// stand for the numbers from Value up.
struct Level {
  Version15Family Family;
  const char* First;
  const char* Last;
  std::uint32_t Value;
};

// Every level that holds a code, in every family; derived from the limits and bases by
// hand. Each level's first and last code pin the limits on both sides and the base.
const std::vector<Level> LEVELS = {
    // L1: start 2; limits 8000 A000 C000 D000 E000 EA00 EE00 F000 F200 F200.
    {Version15Family::L1, "00", "01", 0},
    {Version15Family::L1, "100", "100", 2},
    {Version15Family::L1, "1010", "1011", 3},
    {Version15Family::L1, "11000", "11001", 5},
    {Version15Family::L1, "110100", "110111", 7},
    {Version15Family::L1, "1110000", "1110100", 11},
    {Version15Family::L1, "11101010", "11101101", 16},
    {Version15Family::L1, "111011100", "111011111", 20},
    {Version15Family::L1, "1111000000", "1111000111", 24},
    {Version15Family::L1, "111100100000", "111111111111", 32},  // no 11-bit codes: F200 twice
    // L2: start 3; limits A000 C000 D000 E000 EA00 EE00 F000 F200 F240.
    {Version15Family::L2, "000", "100", 0},
    {Version15Family::L2, "1010", "1011", 5},
    {Version15Family::L2, "11000", "11001", 7},
    {Version15Family::L2, "110100", "110111", 9},
    {Version15Family::L2, "1110000", "1110100", 13},
    {Version15Family::L2, "11101010", "11101101", 18},
    {Version15Family::L2, "111011100", "111011111", 22},
    {Version15Family::L2, "1111000000", "1111000111", 26},
    {Version15Family::L2, "11110010000", "11110010001", 34},
    {Version15Family::L2, "111100100100", "111111111111", 36},
    // H0: start 4; limits 8000 C000 E000, then F200 five times.
    {Version15Family::H0, "0000", "0111", 0},
    {Version15Family::H0, "10000", "10111", 8},
    {Version15Family::H0, "110000", "110111", 16},
    {Version15Family::H0, "1110000", "1111000", 24},
    {Version15Family::H0, "111100100000", "111111111111", 33},
    // H1: start 5; limits 2000 C000 E000 F000 F200 F200 F7E0.
    {Version15Family::H1, "00000", "00011", 0},
    {Version15Family::H1, "001000", "101111", 4},
    {Version15Family::H1, "1100000", "1101111", 44},
    {Version15Family::H1, "11100000", "11101111", 60},
    {Version15Family::H1, "111100000", "111100011", 76},
    {Version15Family::H1, "11110010000", "11110111110", 80},
    {Version15Family::H1, "111101111110", "111111111111", 127},
    // H2: start 5; limits 1000 2400 8000 C000 FA00.
    {Version15Family::H2, "00000", "00001", 0},
    {Version15Family::H2, "000100", "001000", 2},
    {Version15Family::H2, "0010010", "0111111", 7},
    {Version15Family::H2, "10000000", "10111111", 53},
    {Version15Family::H2, "110000000", "111110011", 117},
    {Version15Family::H2, "1111101000", "1111111111", 233},
    // H3: start 6; limits 0800 2400 EE00 FE80.
    {Version15Family::H3, "000000", "000001", 0},
    {Version15Family::H3, "0000100", "0010001", 2},
    {Version15Family::H3, "00100100", "11101101", 16},
    {Version15Family::H3, "111011100", "111111100", 218},
    {Version15Family::H3, "1111111010", "1111111111", 251},
    // H4: start 8; limit FF00.
    {Version15Family::H4, "00000000", "11111110", 0},
    {Version15Family::H4, "111111110", "111111111", 255},
};

TEST(Version15CodesTest, NumberCodesMatchTheFamilyRule) {
  for (const Level& level : LEVELS) {
    const auto family = static_cast<int>(level.Family);
    for (const std::string code : {level.First, level.Last}) {
      const std::uint32_t value = level.Value + BitsValue(code) - BitsValue(level.First);
      SCOPED_TRACE("family " + std::to_string(family) + ", code " + code);
      for (const bool onesAfter : {false, true}) {
        const Version15Number decoded = LookUpNumber(level.Family, Peek(code, onesAfter));
        EXPECT_EQ(decoded.Value, value);
        EXPECT_EQ(decoded.Bits, code.size());
      }
      EXPECT_EQ(Version15NumberCodeBits(family, value), code);
    }
  }
}

// Short-match codes by code number 0..14, worked out from the table: a code's bits are
// the top L bits of its pattern. Code 1 of set 1 and code 3 of set 2 are 3 bits long with
// the toggle clear and 4 with it set.
const std::vector<std::vector<std::string>> SHORT_CODES[2] = {
    // Set 1.
    {{"0"},
     {"101", "1010"},
     {"1101"},
     {"1110"},
     {"11110"},
     {"111110"},
     {"1111110"},
     {"11111110"},
     {"11111111"},
     {"1100"},
     {"1000"},
     {"10010"},
     {"100110"},
     {"100111"},
     {"1011"}},
    // Set 2.
    {{"00"},
     {"010"},
     {"011"},
     {"101", "1010"},
     {"1101"},
     {"1110"},
     {"11110"},
     {"111110"},
     {"111111"},
     {"1100"},
     {"1000"},
     {"10010"},
     {"100110"},
     {"100111"},
     {"1011"}},
};

TEST(Version15CodesTest, ShortMatchCodesMatchTheTables) {
  for (const int set : {0, 1}) {
    for (std::uint32_t toggle = 0; toggle < 2; ++toggle) {
      for (std::uint32_t code = 0; code < 15; ++code) {
        const std::vector<std::string>& forms = SHORT_CODES[set][code];
        const std::string bits = forms[forms.size() == 2 ? toggle : 0];
        SCOPED_TRACE("set " + std::to_string(set + 1) + ", toggle " + std::to_string(toggle) + ", code " +
                     std::to_string(code));
        EXPECT_EQ(Version15ShortCodeBits(set == 1, toggle, code), bits);
        // With the toggle clear, code 14's bits begin with the 3-bit code before it and
        // read as that code.
        const bool hidden = toggle == 0 && code == 14;
        const std::uint32_t expected = hidden ? (set == 0 ? 1 : 3) : code;
        for (const bool onesAfter : {false, true}) {
          const Version15ShortCode decoded = LookUpShortCode(set == 1, toggle, Peek(bits, onesAfter));
          EXPECT_EQ(decoded.Code, expected);
          EXPECT_EQ(decoded.Bits, hidden ? 3u : bits.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace qob
