// The operation's progress counters as a front end reads them: an overall count made of
// the files' own counts, and the tally of files done, skipped and lost.

#include "core/operation/progress_counters.h"

#include <gtest/gtest.h>

namespace qob {
namespace {

// Extraction plans the bytes of its files and counts each file as it goes: the overall
// count is the files before this one plus this one's part, across archives.
TEST(ProgressCountersTest, APlannedOverallCountIsMadeOfTheFilesCounts) {
  ProgressCounters counters;
  counters.PlanOverall(300);
  counters.StartFile("a");
  counters.SetFile(40, 100);
  EXPECT_EQ(counters.Read().OverallDone, 40);
  counters.SetFile(100, 100);
  counters.StartFile("b");
  counters.SetFile(50, 200);
  counters.PlanOverall(50);  // the next archive of the same operation
  ProgressCounters::Sample sample = counters.Read();
  EXPECT_EQ(sample.OverallDone, 150);
  EXPECT_EQ(sample.OverallTotal, 350);
  EXPECT_EQ(ShownPercent(sample), 42);

  // Adding sets the overall count itself; a new operation starts from nothing.
  counters.Reset();
  counters.StartFile("c");
  counters.SetFile(10, 20);
  counters.SetOverall(70, 100);
  counters.StartFile("d");
  sample = counters.Read();
  EXPECT_EQ(sample.OverallDone, 70);
  EXPECT_EQ(sample.OverallTotal, 100);
}

TEST(ProgressCountersTest, TheTallyAddsUpUntilTheNextOperation) {
  ProgressCounters counters;
  counters.CountDone(5);
  counters.CountDone(7);
  counters.CountSkipped();
  counters.CountFailed();
  counters.CountFailed();
  const ProgressCounters::Tally tally = counters.ReadTally();
  EXPECT_EQ(tally.Files, 2);
  EXPECT_EQ(tally.Bytes, 12);
  EXPECT_EQ(tally.Skipped, 1);
  EXPECT_EQ(tally.Failed, 2);
  counters.Reset();
  EXPECT_EQ(counters.ReadTally().Files, 0);
  EXPECT_EQ(counters.ReadTally().Failed, 0);
}

}  // namespace
}  // namespace qob
