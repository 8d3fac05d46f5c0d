/*
 * Turns byte counts and durations into short display strings. ShortDuration hands a minute or more
 * to ClockDuration as whole seconds, and each function treats negative input as zero.
 */
#include "cli/human_units.h"

#include <cstdio>

namespace qob {

std::string ShortSize(std::int64_t bytes) {
  static constexpr const char* UNITS[] = {"KB", "MB", "GB", "TB", "PB"};
  if (bytes < 1024) return std::to_string(bytes < 0 ? 0 : bytes) + " B";
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // Each pass divides by 1024, and PB takes everything larger. For example, 1536 bytes becomes 1.5
  // with unit KB, which prints as "1.5 KB".
  for (value /= 1024; value >= 1024 && unit + 1 < std::size(UNITS); value /= 1024) ++unit;
  char text[32];
  // 9.96 would round up to "10.0": the whole number shows it.
  if (value < 9.95)
    std::snprintf(text, sizeof text, "%.1f %s", value, UNITS[unit]);
  else
    std::snprintf(text, sizeof text, "%.0f %s", value, UNITS[unit]);
  return text;
}

std::string ShortDuration(std::chrono::milliseconds elapsed) {
  const long long ms = elapsed.count() < 0 ? 0 : elapsed.count();
  char text[32];
  // From 59950 ms, "%.1f" would print "60.0 s", so the clock form takes over: (59950 + 500) / 1000
  // = 60 s, which prints as "1:00".
  if (ms < 59950) {
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
    return text;
  }
  return ClockDuration(std::chrono::seconds((ms + 500) / 1000));
}

std::string ClockDuration(std::chrono::seconds left) {
  const long long seconds = left.count() < 0 ? 0 : left.count();
  char text[32];
  if (seconds < 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

}  // namespace qob
