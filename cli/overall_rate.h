#pragma once
// The whole operation's part of the live progress line: how many bytes of all are done,
// how fast they go and how long the rest will take ("3.1 MB/12 MB 8.1 MB/s 0:02 left").
// The speed is measured over the last few seconds, so that a slow start or a pause at a
// prompt fades out of it.

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

#include "core/operation/progress_counters.h"

namespace qob {

class OverallRate {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // The counts behind the text, for a sample taken at `now`; empty when the operation has
  // no overall count. Samples come in time order.
  std::string Describe(const ProgressCounters::Sample& sample, TimePoint now);

  // The span the speed is measured over.
  static constexpr std::chrono::seconds SPEED_WINDOW{5};

 private:
  std::deque<std::pair<TimePoint, std::int64_t>> Recent;  // (when, overall done)
};

}  // namespace qob
