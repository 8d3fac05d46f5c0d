#pragma once
// Number helpers for sizes, positions and progress, all signed 64-bit.

#include <cstdint>
#include <string>

namespace qob {

// The decimal digits of value, most significant first ("-" in front of a negative value).
std::string DecimalDigits(std::int64_t value);

// part as a percentage of total, 0 to 100: 0 when total is 0 (nothing to do yet), 100
// when part exceeds total. Exact for every 64-bit size, however large.
int Percent(std::int64_t part, std::int64_t total);

}  // namespace qob
