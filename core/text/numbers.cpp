#include "core/text/numbers.h"

#include <charconv>

namespace qob {

std::string DecimalDigits(std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return std::string(digits, end);
}

int Percent(std::int64_t part, std::int64_t total) {
  if (total == 0) return 0;
  if (total < part) return 100;
  // part × 100 overflows 64 bits from about 92 PB on; the product is taken in 128 bits.
  // Negative sizes do not occur; should one slip through, the result still stays in range.
  const __int128 percent = static_cast<__int128>(part) * 100 / total;
  if (percent < 0) return 0;
  if (percent > 100) return 100;
  return static_cast<int>(percent);
}

}  // namespace qob
