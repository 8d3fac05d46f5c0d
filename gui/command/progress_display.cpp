/*
 * Pure functions from sampled counts and times to bar percentages, clock texts, a total-time
 * estimate and tray rows.
 */
#include "gui/command/progress_display.h"

#include <algorithm>
#include <cstdio>

#include "core/text/numbers.h"

namespace ambrix {

int BarPercent(std::int64_t done, std::int64_t total) {
  return qob::Percent(done, std::max<std::int64_t>(total, 1));
}

std::string FormatDuration(std::int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // 3725 seconds give "01:02:05".
  std::snprintf(text, sizeof text, "%02lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60));
  return text;
}

std::int64_t EstimatedTotalSeconds(std::int64_t done, std::int64_t total, std::int64_t elapsedMs) {
  elapsedMs = std::max<std::int64_t>(elapsedMs, 1);
  if (done > total) total = done;
  // Bytes per second; the 128-bit product keeps done * 1000 from overflowing. For 500 of 2000 done
  // in 2000 ms this gives 250, so 1500 / 250 = 6 plus 2 elapsed: 8 seconds.
  std::int64_t speed = static_cast<std::int64_t>(static_cast<__int128>(done) * 1000 / elapsedMs);
  if (speed == 0) speed = 100;
  return (total - done) / speed + elapsedMs / 1000;
}

int TrayBarRows(int percent) {
  // 50 % fills 8 rows, and 99 % only 15.
  return std::clamp(percent, 0, 100) * 16 / 100;
}

}  // namespace ambrix
