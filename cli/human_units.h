#pragma once
// Sizes, speeds and durations as the console's progress line and closing summary show
// them: short, with one decimal where it helps ("3.4 MB", "812 KB/s", "0.8 s", "1:05").

#include <chrono>
#include <cstdint>
#include <string>

namespace qob {

// Bytes in steps of 1024: "512 B", "1.5 KB", "3.4 MB", "12 GB" (one decimal below 10).
std::string ShortSize(std::int64_t bytes);
// The time an operation took: "0.8 s" below a minute, then "m:ss" and "h:mm:ss".
std::string ShortDuration(std::chrono::milliseconds elapsed);
// A time still to come, as a clock shows it: "0:07", "12:30", "1:02:03".
std::string ClockDuration(std::chrono::seconds left);

}  // namespace qob
