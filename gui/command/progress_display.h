#pragma once
// What the command window writes beside its bars, worked out from the sampled counts
// alone, so that the arithmetic holds without a window.

#include <cstdint>
#include <string>

namespace ambrix {

// The percentage a bar shows. A total of 0 counts as 1, so a bar of something whose
// size is unknown jumps to 100 % as soon as anything is done.
int BarPercent(std::int64_t done, std::int64_t total);

// "hh:mm:ss"; the hours are not limited to two digits.
std::string FormatDuration(std::int64_t seconds);

// The expected duration of the whole operation in seconds (not the time left): the time
// so far plus what is left at the speed so far. Done beyond total counts as finished.
// A speed of 0 bytes per second is taken as 100, so the start shows a long estimate
// rather than none.
std::int64_t EstimatedTotalSeconds(std::int64_t done, std::int64_t total, std::int64_t elapsedMs);

// How many of the tray icon's 16 rows the background bar fills at this percentage.
int TrayBarRows(int percent);

}  // namespace ambrix
