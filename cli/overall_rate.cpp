#include "cli/overall_rate.h"

#include <algorithm>

#include "cli/human_units.h"

namespace qob {

namespace {
// Below this much time the speed says more about the sampling than about the data.
constexpr std::chrono::milliseconds SHORTEST_MEASURE{500};
}  // namespace

std::string OverallRate::Describe(const ProgressCounters::Sample& sample, TimePoint now) {
  if (sample.OverallTotal <= 0) {
    Recent.clear();
    return std::string();
  }
  const std::int64_t done = std::clamp<std::int64_t>(sample.OverallDone, 0, sample.OverallTotal);
  // Fewer bytes done than before: a new operation has started its count.
  if (!Recent.empty() && done < Recent.back().second) Recent.clear();
  Recent.emplace_back(now, done);
  // The oldest sample left is where the speed is measured from: one from before the window
  // stays only when there is no other to measure from.
  while (Recent.size() > 2 && now - Recent.front().first > SPEED_WINDOW) Recent.pop_front();

  std::string text = ShortSize(done) + "/" + ShortSize(sample.OverallTotal);
  const auto span = now - Recent.front().first;
  if (span < SHORTEST_MEASURE) return text;
  const double seconds = std::chrono::duration<double>(span).count();
  const double speed = static_cast<double>(done - Recent.front().second) / seconds;
  text += " " + ShortSize(static_cast<std::int64_t>(speed)) + "/s";
  if (speed >= 1) {
    const auto left = static_cast<long long>(static_cast<double>(sample.OverallTotal - done) / speed + 0.5);
    text += " " + ClockDuration(std::chrono::seconds(left)) + " left";
  }
  return text;
}

}  // namespace qob
