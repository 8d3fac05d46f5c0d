/*
 * Tests the Operation that carries one archive command through its run: BeginOperation restores
 * the command's defaults, LockCommand freezes it, and EndOperation wipes the password and deletes
 * outputs still registered. Errors and warnings set ExitCode, while RaiseError and user breaks
 * stop the run by throwing OperationStopped. Progress goes to shared ProgressCounters that a front
 * end reads.
 */
#include "core/operation/operation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <thread>

#include "tests/support/recording_ui.h"

namespace qob {
namespace {

// Counts its calls, so a test can tell which registered outputs were deleted.
class FakeOutput : public CreatedOutput {
public:
  void DeleteUnfinished() override { ++Deleted; }
  int Deleted = 0;
};

TEST(OperationTest, BeginOperationRestoresDefaults) {
  test::RecordingUi ui;
  Operation op(ui);
  op.EditCommand().Method = 5;
  op.EditCommand().Dictionary = 65536;
  op.EditCommand().Password = "secret";
  op.EditCommand().FileMasks.Add("*.txt");
  op.ExitCode = EXIT_CRC;
  // Every field set above must be back at its default afterwards, with the exit code at 0.
  op.BeginOperation();
  EXPECT_EQ(op.Cmd.Dictionary, 262144u);
  EXPECT_EQ(op.Cmd.Method, 3);
  EXPECT_EQ(op.Cmd.OverwriteMode, OVERWRITE_ASK);
  EXPECT_EQ(op.Cmd.NameCase, NAMECASE_KEEP);
  EXPECT_TRUE(op.EditCommand().Password.empty());
  EXPECT_EQ(op.EditCommand().FileMasks.Count(), 0u);
  EXPECT_EQ(op.ExitCode, 0);
}

// A run sees the command as it was when it began: changes are refused until the next
// operation begins, while a Yes to All answer overrides the command's overwrite mode
// without changing it.
TEST(OperationTest, TheCommandIsReadOnlyOnceTheRunHasBegun) {
  test::RecordingUi ui;
  Operation op(ui);
  op.BeginOperation();
  op.EditCommand().OverwriteMode = OVERWRITE_SKIP;
  // From here on EditCommand throws, while Cmd can still be read.
  op.LockCommand();
  EXPECT_THROW(op.EditCommand(), std::logic_error);
  EXPECT_EQ(op.OverwriteMode(), OVERWRITE_SKIP);
  op.Answers.YesToAll = true;
  EXPECT_EQ(op.OverwriteMode(), OVERWRITE_ALL);
  EXPECT_EQ(op.Cmd.OverwriteMode, OVERWRITE_SKIP);

  op.Answers = {};
  // BeginOperation lifts the lock: EditCommand works again, and with the answers cleared the mode
  // is back to OVERWRITE_ASK.
  op.BeginOperation();
  EXPECT_EQ(op.OverwriteMode(), OVERWRITE_ASK);
  op.EditCommand().Method = 1;
  EXPECT_EQ(op.Cmd.Method, 1);
}

TEST(OperationTest, EndOperationWipesPasswordAndDeletesUnfinishedOutputs) {
  test::RecordingUi ui;
  Operation op(ui);
  // Long enough to outgrow the string's small buffer, so data() points at a heap buffer that
  // clearing leaves in place.
  op.EditCommand().Password = "a fairly long password that is not in the small buffer";
  const char* bytes = op.EditCommand().Password.data();
  std::size_t length = op.EditCommand().Password.size();
  FakeOutput unfinished, finished;
  ASSERT_TRUE(op.RegisterCreated(&unfinished));
  ASSERT_TRUE(op.RegisterCreated(&finished));
  // An unregistered output is not deleted by EndOperation; only the one still registered is.
  op.UnregisterCreated(&finished);  // closed by its owner
  op.EndOperation();
  EXPECT_TRUE(op.EditCommand().Password.empty());
  // The buffer the password lived in is still owned by the string: it must hold zeros.
  for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  EXPECT_EQ(unfinished.Deleted, 1);
  EXPECT_EQ(finished.Deleted, 0);
}

TEST(OperationTest, CreatedOutputsTableHoldsSixteen) {
  test::RecordingUi ui;
  Operation op(ui);
  FakeOutput outputs[Operation::MAX_CREATED_OUTPUTS + 1];
  for (std::size_t i = 0; i < Operation::MAX_CREATED_OUTPUTS; ++i) EXPECT_TRUE(op.RegisterCreated(&outputs[i]));
  // One past MAX_CREATED_OUTPUTS is refused, and DeleteCreatedFiles leaves the refused output
  // untouched.
  EXPECT_FALSE(op.RegisterCreated(&outputs[Operation::MAX_CREATED_OUTPUTS]));
  op.DeleteCreatedFiles();
  for (std::size_t i = 0; i < Operation::MAX_CREATED_OUTPUTS; ++i) EXPECT_EQ(outputs[i].Deleted, 1);
  EXPECT_EQ(outputs[Operation::MAX_CREATED_OUTPUTS].Deleted, 0);
}

TEST(OperationTest, WarningRuleKeepsTheHigherCode) {
  test::RecordingUi ui;
  Operation op(ui);
  op.Warn("bad entry", EXIT_CRC);
  // Without a code, Warn leaves the higher EXIT_CRC in place, yet it still counts the warning and
  // adds a row.
  op.Warn("unexpected end");
  EXPECT_EQ(op.ExitCode, EXIT_CRC);
  EXPECT_EQ(op.ErrorCount, 2u);
  EXPECT_EQ(ui.Rows.size(), 2u);
}

TEST(OperationTest, RaiseErrorReportsAndStopsWithTheCode) {
  struct Case {
    ErrorKind Kind;
    int Code;
    const char* Message;  // nullptr: no message
  };
  const Case cases[] = {
      {ErrorKind::Write, EXIT_WRITE, "Write error. Probably the disk is full"},
      {ErrorKind::Read, EXIT_FATAL, "Read error"},
      {ErrorKind::Close, EXIT_FATAL, "File close error"},
      {ErrorKind::Memory, EXIT_MEMORY, "Not enough memory"},
      {ErrorKind::Seek, EXIT_FATAL, nullptr},
      {ErrorKind::None, EXIT_USER_BREAK, nullptr},
  };
  // Each case gets a fresh ui and op, so rows and exit codes do not carry over between cases.
  for (const Case& c : cases) {
    test::RecordingUi ui;
    Operation op(ui);
    op.CurrentArchiveName = "backup.qob";
    // ENOSPC gives the Write case a system cause to report as a second row.
    errno = ENOSPC;
    try {
      op.RaiseError(c.Kind, c.Code);
      // RaiseError must never return: reaching this line fails the case.
      FAIL() << "RaiseError returned";
    } catch (const OperationStopped& stop) {
      EXPECT_EQ(stop.ExitCode(), c.Code);
    }
    EXPECT_EQ(op.ExitCode, c.Code);
    if (c.Message) {
      ASSERT_FALSE(ui.Rows.empty());
      EXPECT_EQ(ui.Rows[0].Text, c.Message);
    } else {
      // Seek and None stop with their code but add no row.
      EXPECT_TRUE(ui.Rows.empty());
    }
  }
}

TEST(OperationTest, WriteErrorNamesTheArchiveAndTheSystemCause) {
  test::RecordingUi ui;
  Operation op(ui);
  op.CurrentArchiveName = "backup.qob";
  errno = ENOSPC;
  EXPECT_THROW(op.RaiseError(ErrorKind::Write, EXIT_WRITE), OperationStopped);
  ASSERT_EQ(ui.Rows.size(), 2u);
  EXPECT_EQ(ui.Rows[0].Archive, "backup.qob");
  // The first row is tied to the current archive and numbered; the strerror text follows
  // unnumbered.
  EXPECT_TRUE(ui.Rows[0].Numbered);
  EXPECT_EQ(ui.Rows[1].Text, std::strerror(ENOSPC));
  EXPECT_FALSE(ui.Rows[1].Numbered);
}

TEST(OperationTest, UserBreakStopsAtTheNextCheckAndSilencesReports) {
  test::RecordingUi ui;
  Operation op(ui);
  op.CheckUserBreak();
  // Checks in the program's first 100 ms do nothing; step past that window.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  op.CheckUserBreak();

  op.UserBreak = true;  // a prompt's Cancel
  try {
    op.CheckUserBreak();
    FAIL() << "no stop after a user break";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_USER_BREAK);
  }
  // Once the break is seen, Report shows nothing, so follow-on messages stay quiet.
  op.Report("a consequence of the break");
  EXPECT_TRUE(ui.Rows.empty());
}

TEST(OperationTest, TheFrontEndsStopRequestStopsItsOperationsAndStaysSeenOnceCleared) {
  test::RecordingUi ui;
  StopSource stop;
  Operation op(ui, stop.Token());
  Operation unwatched(ui);
  op.CheckUserBreak();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));

  stop.RequestStop();
  EXPECT_TRUE(op.UserBreakRequested());
  // Only operations made with the source's token see the request.
  EXPECT_FALSE(unwatched.UserBreakRequested());
  op.Report("quiet after the request");
  EXPECT_TRUE(ui.Rows.empty());
  EXPECT_THROW(op.CheckUserBreak(), OperationStopped);
  EXPECT_EQ(op.ExitCode, EXIT_USER_BREAK);
  // The front end clears the request for its next operation; the one that stopped
  // does not go on.
  stop.Clear();
  // Clearing the source does not revive this operation: it keeps stopping, while an operation made
  // afterwards with the same token runs.
  EXPECT_THROW(op.CheckUserBreak(), OperationStopped);
  Operation next(ui, stop.Token());
  EXPECT_NO_THROW(next.CheckUserBreak());
}

TEST(ProgressCountersTest, AFileStartsAtZeroUnderItsNameAndTheBarShowsTheWholeWhenKnown) {
  test::RecordingUi ui;
  auto counters = std::make_shared<ProgressCounters>();
  Operation op(ui, StopToken(), counters);
  op.Progress().SetFile(700, 1000);
  op.Progress().AddPackedOutput(300);
  const std::uint64_t before = counters->NameGeneration();
  // StartFile gives the counters a new name generation and zeroes the file's own counts, while
  // PackedOutput keeps its value.
  op.Progress().StartFile("docs\\b.txt");
  EXPECT_NE(counters->NameGeneration(), before);
  EXPECT_EQ(counters->CurrentName(), "docs\\b.txt");
  ProgressCounters::Sample sample = counters->Read();
  EXPECT_EQ(sample.FileDone, 0);
  EXPECT_EQ(sample.FileTotal, 0);
  EXPECT_EQ(sample.PackedOutput, 300);  // the operation's count goes on across files

  op.Progress().SetFile(250, 1000);
  // From the file counts, 250 of 1000 shows 25; once SetOverall gives 900 of 1000, the shown
  // percent follows the overall count and reads 90.
  EXPECT_EQ(ShownPercent(counters->Read()), 25);
  op.Progress().SetOverall(900, 1000);
  EXPECT_EQ(ShownPercent(counters->Read()), 90);

  // BeginOperation zeroes every counter and clears the current name.
  op.BeginOperation();
  sample = counters->Read();
  EXPECT_EQ(
      sample.FileDone + sample.FileTotal + sample.OverallDone + sample.OverallTotal + sample.PackedOutput, 0);
  EXPECT_EQ(counters->CurrentName(), "");
}

}  // namespace
}  // namespace qob
