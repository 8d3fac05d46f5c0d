// The Huffman lengths must form a complete prefix code within 15 bits (the decoder's
// tables assume both), and the slot rules must agree with the stream's tables.

#include "codec/pack/code_lengths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/common/stream_format.h"
#include "codec/pack/pack_commands.h"

namespace qob::pack {
namespace {

using Lengths = std::vector<std::uint8_t>;

Lengths LengthsOf(const std::vector<std::uint32_t>& freq) {
  Lengths lengths(freq.size());
  BuildCodeLengths(freq.data(), static_cast<int>(freq.size()), lengths.data());
  return lengths;
}

// Kraft sum of the used lengths in units of 2^-15: a complete code sums to 2^15.
std::uint32_t CodeSpace(const Lengths& lengths) {
  std::uint32_t space = 0;
  for (const auto l : lengths) {
    if (l != 0) space += 1u << (stream::MAX_CODE_LENGTH - l);
  }
  return space;
}

struct LengthCase {
  std::string Name;
  std::vector<std::uint32_t> Freq;
  Lengths Expected;  // empty: only the code's properties are checked
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.Name; }

std::vector<std::uint32_t> Fibonacci(int count) {
  std::vector<std::uint32_t> f{1, 1};
  while (static_cast<int>(f.size()) < count) f.push_back(f[f.size() - 1] + f[f.size() - 2]);
  return f;
}

class CodeLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(CodeLengths, FormACompleteCodeWithinFifteenBits) {
  const LengthCase& c = GetParam();
  const Lengths lengths = LengthsOf(c.Freq);
  if (!c.Expected.empty()) {
    EXPECT_EQ(lengths, c.Expected);
  }
  bool anyUsed = false;
  for (std::size_t s = 0; s < lengths.size(); ++s) {
    EXPECT_LE(lengths[s], stream::MAX_CODE_LENGTH);
    if (c.Freq[s] != 0) {
      EXPECT_NE(lengths[s], 0) << "used symbol " << s << " has no code";
    }
    anyUsed = anyUsed || c.Freq[s] != 0;
  }
  EXPECT_EQ(CodeSpace(lengths), anyUsed ? 1u << stream::MAX_CODE_LENGTH : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, CodeLengths,
    ::testing::Values(LengthCase{"Skewed", {1, 1, 2, 4}, {3, 3, 2, 1}},
                      LengthCase{"Even", {5, 5, 5, 5}, {2, 2, 2, 2}},
                      LengthCase{"UnusedSymbolsGetNoCode", {0, 3, 0, 3, 0, 6}, {0, 2, 0, 2, 0, 1}},
                      // A lone symbol still needs one bit: a second symbol gets the other code.
                      LengthCase{"OnlySymbolZero", {7, 0, 0}, {1, 1, 0}},
                      LengthCase{"OnlyALaterSymbol", {0, 0, 9}, {1, 0, 1}},
                      LengthCase{"NothingUsed", {0, 0, 0, 0}, {0, 0, 0, 0}},
                      // Fibonacci counts make a tree 30 deep: the 15-bit limit must reshape it.
                      LengthCase{"DeeperThanTheLimit", Fibonacci(30), {}},
                      LengthCase{"WholeAudioAlphabet", std::vector<std::uint32_t>(257, 1), {}}),
    [](const auto& info) { return info.param.Name; });

TEST(CanonicalCodes, NumberEachLengthInSymbolOrder) {
  // The example of RFC 1951 3.2.2: shorter codes first, equal lengths consecutive.
  const Lengths lengths = {3, 3, 3, 3, 3, 2, 4, 4};
  std::vector<std::uint16_t> codes(lengths.size());
  BuildCanonicalCodes(lengths.data(), static_cast<int>(lengths.size()), codes.data());
  EXPECT_EQ(codes, (std::vector<std::uint16_t>{0b010, 0b011, 0b100, 0b101, 0b110, 0b00, 0b1110, 0b1111}));
}

TEST(SlotRules, PickTheLargestBaseNotAboveTheValue) {
  auto check = [](auto slotOf, const auto& base, const auto& bits, std::uint32_t end) {
    for (std::uint32_t v = 0; v < end; ++v) {
      const int slot = slotOf(v);
      ASSERT_LE(base[slot], v) << v;
      ASSERT_LT(v - base[slot], 1u << bits[slot]) << v;  // the rest fits the extra bits
      if (slot + 1 < static_cast<int>(base.size())) {
        ASSERT_GT(base[slot + 1], v) << v;
      }
    }
  };
  check([](std::uint32_t v) { return static_cast<int>(LENGTH_SLOT[v]); }, stream::LENGTH_BASE, stream::LENGTH_BITS, 256);
  check([](std::uint32_t v) { return static_cast<int>(SHORT_SLOT[v]); }, stream::SHORT_BASE, stream::SHORT_BITS, 256);
  check([](std::uint32_t v) { return DistanceSlot(v); }, stream::DISTANCE_BASE, stream::DISTANCE_BITS,
        stream::WINDOW_SIZE);
}

}  // namespace
}  // namespace qob::pack
