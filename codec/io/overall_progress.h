#pragma once
// The overall count of an add or a rewrite: the source bytes of the whole operation and
// how many of them have been read. Every CodecIO that reads sources for the operation
// adds to the one count, from whichever thread it runs on; each then shows the sum
// through the operation's ProgressCounters.

#include <atomic>
#include <cstdint>

namespace qob {

struct OverallProgress {
  std::atomic<std::int64_t> Total{0};
  std::atomic<std::int64_t> Done{0};
};

}  // namespace qob
