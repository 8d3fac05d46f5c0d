// The live line's picture of the whole operation: sizes, speed and time left, fitted to
// the terminal's width.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "cli/human_units.h"
#include "cli/overall_rate.h"
#include "cli/progress_line.h"

namespace qob::test {
namespace {

using namespace std::chrono_literals;

TEST(HumanUnitsTest, SizesAndTimesAreShortAndRounded) {
  const std::pair<std::int64_t, std::string> sizes[] = {
      {0, "0 B"},       {1023, "1023 B"},    {1024, "1.0 KB"},    {1536, "1.5 KB"},
      {10189, "10 KB"}, {3565158, "3.4 MB"}, {10443817, "10 MB"}, {5LL << 40, "5.0 TB"},
  };
  for (const auto& [bytes, shown] : sizes) EXPECT_EQ(ShortSize(bytes), shown) << bytes;
  EXPECT_EQ(ShortDuration(840ms), "0.8 s");
  EXPECT_EQ(ShortDuration(59940ms), "59.9 s");
  EXPECT_EQ(ShortDuration(65400ms), "1:05");
  EXPECT_EQ(ClockDuration(3723s), "1:02:03");
}

// The speed is what went through in the last few seconds, and the time left follows
// from it; a count that falls back is a new operation, measured afresh.
TEST(OverallRateTest, SpeedAndTimeLeftComeFromTheRecentSamples) {
  OverallRate overall;
  const auto start = std::chrono::steady_clock::time_point();
  ProgressCounters::Sample sample;
  sample.OverallTotal = 4 << 20;
  EXPECT_EQ(overall.Describe(sample, start), "0 B/4.0 MB");
  sample.OverallDone = 1 << 20;
  EXPECT_EQ(overall.Describe(sample, start + 200ms), "1.0 MB/4.0 MB");  // too soon to tell a speed
  sample.OverallDone = 2 << 20;
  EXPECT_EQ(overall.Describe(sample, start + 2s), "2.0 MB/4.0 MB 1.0 MB/s 0:02 left");
  // A pause (a prompt) fades out once the window has passed it.
  EXPECT_EQ(overall.Describe(sample, start + 30s), "2.0 MB/4.0 MB 0 B/s");
  sample.OverallDone = 3 << 20;
  EXPECT_EQ(overall.Describe(sample, start + 31s), "3.0 MB/4.0 MB 1.0 MB/s 0:01 left");
  sample.OverallDone = 0;
  EXPECT_EQ(overall.Describe(sample, start + 32s), "0 B/4.0 MB");
  sample.OverallTotal = 0;
  EXPECT_EQ(overall.Describe(sample, start + 33s), "");
}

// The line drawn last for a file and its counts, on a terminal of the given width.
std::string LastDrawn(int columns, const std::string& name, const std::string& detail) {
  std::FILE* out = std::tmpfile();
  auto now = std::chrono::steady_clock::time_point();
  ProgressLine line(out, true, columns, [&] { return now; });
  line.Action("extracting", name);
  now += ProgressLine::REDRAW_INTERVAL;
  line.Percent(42, detail);
  std::fflush(out);
  std::rewind(out);
  std::string text;
  char buffer[512];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, out)) text.append(buffer, got);
  std::fclose(out);
  const std::size_t start = text.rfind('\r');
  const std::size_t end = text.rfind("\x1b[K");
  return start == std::string::npos || end < start ? text : text.substr(start + 1, end - start - 1);
}

// The line never reaches the terminal's last column: the name gives way first, then the
// whole operation's counts.
TEST(ProgressLineTest, TheWholeOperationsCountsFitTheTerminal) {
  const std::string detail = "2.0 MB/4.0 MB 1.0 MB/s 0:02 left";
  EXPECT_EQ(LastDrawn(80, "docs\\a.txt", detail), "extracting docs/a.txt  42%  " + detail);
  const std::string cut = LastDrawn(100, "docs\\" + std::string(80, 'n') + ".txt", detail);
  EXPECT_EQ(cut, "..." + std::string(53, 'n') + ".txt  42%  " + detail);
  EXPECT_EQ(cut.size(), 99u);
  EXPECT_EQ(LastDrawn(60, "a.txt", detail), "extracting a.txt  42%");
}

}  // namespace
}  // namespace qob::test
