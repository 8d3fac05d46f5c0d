/*
 * Tests DecimalDigits on 64-bit values, including both extremes, and Percent. Percent gives part
 * over total as a whole percent, rounded down and kept within 0 to 100, with 0 for a zero total.
 */
#include "core/text/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qob {
namespace {

TEST(NumbersTest, DecimalDigits) {
  EXPECT_EQ(DecimalDigits(0), "0");
  EXPECT_EQ(DecimalDigits(1234567890123), "1234567890123");
  EXPECT_EQ(DecimalDigits(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  EXPECT_EQ(DecimalDigits(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

TEST(NumbersTest, PercentStaysExactAndInRange) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t part, total;
    int expected;
  };
  const Case cases[] = {
      {5, 0, 0},
      {0, 0, 0},
      {7, 5, 100},
      {1, 3, 33},
      {2, 3, 66},
      {5, 5, 100},
      {0, 5, 0},
      {kMax / 2, kMax, 49},  // the product part × 100 does not fit in 64 bits
      {kMax - 1, kMax, 99},
      {kMax, kMax, 100},
      {-1, 5, 0},
  };
  // The cases {7, 5} and {-1, 5} show results outside the range clamped to 100 and 0, and {2, 3}
  // shows rounding down to 66.
  for (const Case& c : cases) EXPECT_EQ(Percent(c.part, c.total), c.expected) << c.part << " / " << c.total;
}

}  // namespace
}  // namespace qob
