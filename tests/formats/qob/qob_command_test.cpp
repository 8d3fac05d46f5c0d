// The QOB command adapter: the frame around every operation, the progress line of
// extraction, and extraction run through the adapter.

#include "formats/qob/qob_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>

#include "core/file/file_attributes.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/qob/qob_operation_frame.h"
#include "operations/extract/extract.h"
#include "tests/support/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// A user interface that runs a test's action when a file's line is shown: the user's
// Cancel as the file comes up.
class BreakingUi : public RecordingUi {
 public:
  // Records the line first and only then runs the hook, so a break requested inside the hook comes
  // after the row is already in FileActions; the hook runs again for every later line while it
  // stays set.
  void ShowFileAction(const std::string& action, const std::string& name) override {
    RecordingUi::ShowFileAction(action, name);
    if (OnFileAction) OnFileAction();
  }
  // Empty until a test sets it, so the class then acts as a plain RecordingUi; once set, it stays
  // in force for the rest of that test.
  std::function<void()> OnFileAction;
};

// Members are built in declaration order, and each uses the one before it: the settings file lives
// in Dir, the host takes Ui and Settings, the command takes Host. Reordering them would hand out
// references to objects not yet constructed.
class QobCommandTest : public ::testing::Test {
 protected:
  TempDir Dir;
  SettingsStore Settings{Dir / "ambrix.ini"};
  BreakingUi Ui;
  CommandHost Host{Ui, Settings};
  QobCommand Command{Host};
};

// Each kind of failure maps to its own exit code. A code passed to StopOperation comes back as is.
// std::bad_alloc gives EXIT_MEMORY and shows the out-of-memory text. Any other std::exception
// gives EXIT_FATAL, and its message goes into a row tagged with the archive name. A thrown value
// of any other type also gives EXIT_FATAL.
TEST_F(QobCommandTest, FrameCatchesEveryFailureAndReturnsItsExitCode) {
  const auto fill = [](CommandData& command) { command.ArchiveName = "arc.qob"; };
  // fill sets ArchiveName so that the row checked further down can be matched to "arc.qob".
  EXPECT_EQ(RunQobOperation(Host, fill, [](Operation& op) { op.StopOperation(EXIT_WRITE); }), EXIT_WRITE);
  EXPECT_EQ(RunQobOperation(Host, fill, [](Operation&) { throw std::bad_alloc(); }), EXIT_MEMORY);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_NOT_ENOUGH_MEMORY)));
  EXPECT_EQ(RunQobOperation(Host, fill, [](Operation&) { throw std::runtime_error("disk on fire"); }),
            EXIT_FATAL);
  ASSERT_FALSE(Ui.Rows.empty());
  EXPECT_EQ(Ui.Rows.back().Archive, "arc.qob");
  EXPECT_NE(Ui.Rows.back().Text.find("disk on fire"), std::string::npos);
  // An int is not a std::exception, so the frame has to catch every kind of throw, not just
  // standard exceptions.
  EXPECT_EQ(RunQobOperation(Host, fill, [](Operation&) { throw 42; }), EXIT_FATAL);
  // Warnings survive to the end; a later stop with a lower code does not hide them.
  EXPECT_EQ(RunQobOperation(Host, fill,
                            [](Operation& op) {
                              op.RaiseExitCode(EXIT_CRC);
                              op.StopOperation(EXIT_WARNING);
                            }),
            EXIT_CRC);
  // A warning alone, with no stop, still raises the result from success to EXIT_WARNING.
  EXPECT_EQ(RunQobOperation(Host, fill, [](Operation& op) { op.Warn("careful"); }), EXIT_WARNING);
}

// The fill callback's Password reaches op.Cmd. Method still holds DEFAULT_METHOD, which shows that
// each run starts from new CommandData with only the filled fields set.
TEST_F(QobCommandTest, FrameBeginsWithFreshCommandDataAndPassesABreakOn) {
  bool sawFreshData = false;
  bool sawBreak = true;
  RunQobOperation(
      Host, [](CommandData& command) { command.Password = "pw"; },
      [&](Operation& op) {
        sawFreshData = op.Cmd.Password == "pw" && op.Cmd.Method == CommandData::DEFAULT_METHOD;
        sawBreak = op.UserBreakRequested();
        // A break asked for on the host shows at once in the running operation's
        // UserBreakRequested.
        Host.RequestBreak();
        sawBreak = op.UserBreakRequested();
      });
  EXPECT_TRUE(sawFreshData);
  EXPECT_TRUE(sawBreak);
  // A break asked for before the operation began reaches it at once.
  bool brokenFromStart = false;
  // The host is not reset between runs, so the break requested in the previous run is still
  // pending here.
  RunQobOperation(
      Host, [](CommandData&) {}, [&](Operation& op) { brokenFromStart = op.UserBreakRequested(); });
  EXPECT_TRUE(brokenFromStart);
}

// The front end keeps the "all" answers between the operations it runs: No to All
// always, Yes to All only outside the interactive window.
TEST_F(QobCommandTest, FrameHandsTheAnswersToEachOperationAndTakesThemBack) {
  // The file must already exist so that AskOverwrite has something to ask about and uses the
  // scripted reply.
  const std::string existing = Dir.Write("exists.txt", "old");
  struct Case {
    RunMode Mode;
    OverwriteButton Button;
    bool KeptYes, KeptNo;
  };
  // YesToAll is kept only outside Interactive mode. NoToAll is kept in both Interactive and
  // GroupOperation modes.
  for (const Case& c : {Case{RunMode::Interactive, OverwriteButton::YesToAll, false, false},
                        Case{RunMode::CommandLine, OverwriteButton::YesToAll, true, false},
                        Case{RunMode::Interactive, OverwriteButton::NoToAll, false, true},
                        Case{RunMode::GroupOperation, OverwriteButton::NoToAll, false, true}}) {
    // Each case gets its own host so that answers kept in one case do not leak into the next. Ui
    // and Settings are still shared.
    CommandHost host(Ui, Settings, c.Mode);
    // One scripted reply for the one dialog the first run raises. The UnscriptedDialogs check
    // after the loop shows that no run raised another dialog.
    Ui.OverwriteReplies = {{c.Button, ""}};
    RunQobOperation(
        host, [](CommandData&) {},
        [&](Operation& op) {
          std::string name = existing;
          AskOverwrite(op, name);
        });
    WindowAnswers seen;
    // This second run only reads op.Answers, so it sees exactly what the host took back from the
    // first run.
    RunQobOperation(
        host, [](CommandData&) {}, [&](Operation& op) { seen = op.Answers; });
    EXPECT_EQ(seen.YesToAll, c.KeptYes);
    EXPECT_EQ(seen.NoToAll, c.KeptNo);
  }
  EXPECT_EQ(Ui.UnscriptedDialogs, 0);
  // The front end's own answers (-y) reach the operation.
  Host.SetAnswers({.AssumeYes = true});
  bool assumed = false;
  RunQobOperation(
      Host, [](CommandData&) {}, [&](Operation& op) { assumed = op.Answers.AssumeYes; });
  EXPECT_TRUE(assumed);
}

TEST_F(QobCommandTest, ExtractActionNamesTheActionAndStartsTheEntrysCounts) {
  // The operation is built by hand from the host's token and progress, so the checks on
  // Host.Progress() see what ShowExtractAction did to it.
  Operation op(Ui, Host.BreakToken(), Host.Progress());
  struct Case {
    bool Testing, Skipping;
    int Action;
  };
  // Skipping wins over both modes, and Testing picks the testing text only when not skipping.
  for (const Case& c : {Case{false, false, TXT_ACTION_EXTRACTING}, Case{true, false, TXT_ACTION_TESTING},
                        Case{true, true, TXT_ACTION_SKIPPING}, Case{false, true, TXT_ACTION_SKIPPING}}) {
    Ui.FileActions.clear();
    // Gives the progress a file state before each call, so the FileDone of 0 checked below comes
    // from ShowExtractAction starting the entry's counts.
    op.Progress().SetFile(10, 20);
    EXPECT_TRUE(ShowExtractAction(op, "docs\\a.txt", c.Testing, c.Skipping));
    ASSERT_EQ(Ui.FileActions.size(), 1u);
    // The shown line is the action text, a space, and the name exactly as passed, backslash
    // included.
    EXPECT_EQ(Ui.FileActions[0], LoadText(c.Action) + " docs\\a.txt");
    EXPECT_EQ(Host.Progress()->CurrentName(), "docs\\a.txt");
    EXPECT_EQ(Host.Progress()->Read().FileDone, 0);
  }
  // The user's Cancel arrives while the line is shown: the archive ends there.
  Ui.OnFileAction = [&] { Host.RequestBreak(); };
  // ShowExtractAction reports the break through its false result, since the hook requested it
  // while the line was on screen.
  EXPECT_FALSE(ShowExtractAction(op, "b.txt", false, false));
}

TEST_F(QobCommandTest, ExtractsThroughTheAdapterIntoTheDestination) {
  // The first path BuildArchive returns is the archive handed to Extract.
  const std::string archive =
      BuildArchive(Dir / "arc.qob", {{.Name = "docs\\a.txt", .Data = "alpha", .Compressed = true},
                                     {.Name = "b.txt", .Data = "beta"}})
          .front();
  ExtractRequest request;
  request.Archive = archive;
  // With "*" and WithPaths, the backslash path in the archive becomes the docs subfolder on disk.
  request.Items = {ItemNamed("*")};
  request.WithPaths = true;
  request.DestinationFolder = Dir / "out";
  EXPECT_EQ(Command.Extract(request), EXIT_SUCCESS_CODE);
  EXPECT_EQ(TempDir::Read(Dir / "out/docs/a.txt"), "alpha");
  EXPECT_EQ(TempDir::Read(Dir / "out/b.txt"), "beta");

  // Skipping wins over overwriting: the changed file stays as it is.
  Dir.Write("out/b.txt", "changed");
  // Both flags set: SkipExisting decides, so no overwrite prompt is raised, as the dialog check
  // below confirms.
  request.OverwriteAll = true;
  request.SkipExisting = true;
  Command.Extract(request);
  EXPECT_EQ(TempDir::Read(Dir / "out/b.txt"), "changed");
  EXPECT_EQ(Ui.UnscriptedDialogs, 0);

  // In test mode nothing is written, so even the new destination folder is never created.
  request.Test = true;
  request.DestinationFolder = Dir / "tested";
  EXPECT_EQ(Command.Extract(request), EXIT_SUCCESS_CODE);
  EXPECT_FALSE(std::filesystem::exists(Dir / "tested"));
}

TEST_F(QobCommandTest, ExtractionStoppedByTheUserEndsWithTheBreakCode) {
  // One compressed 100000-byte entry. The hook breaks as soon as its line appears, before any data
  // is written.
  const std::string archive =
      BuildArchive(Dir / "arc.qob", {{.Name = "a.txt", .Data = std::string(100000, 'a'), .Compressed = true}})
          .front();
  ExtractRequest request;
  request.Archive = archive;
  request.Items = {ItemNamed("*")};
  request.DestinationFolder = Dir / "out";
  Ui.OnFileAction = [&] { Host.RequestBreak(); };
  EXPECT_EQ(Command.Extract(request), EXIT_USER_BREAK);
  // The stopped entry leaves no partial file behind.
  EXPECT_FALSE(std::filesystem::exists(Dir / "out/a.txt"));
}

// Delete and LockArchive both fail on opening and return EXIT_OPEN; the first reported row carries
// the "Cannot open" text.
TEST_F(QobCommandTest, MaintenanceOfAMissingArchiveFailsWithTheOpenError) {
  DeleteRequest remove;
  remove.Archive = Dir / "missing.qob";
  EXPECT_EQ(Command.Delete(remove), EXIT_OPEN);
  MaintainRequest lock;
  lock.Archive = Dir / "missing.qob";
  EXPECT_EQ(Command.LockArchive(lock), EXIT_OPEN);
  ASSERT_FALSE(Ui.Rows.empty());
  EXPECT_NE(Ui.Rows[0].Text.find("Cannot open"), std::string::npos);
}

// A default ArchiveInfo gives 0x3F. Volume clears 0x06 (0x3F to 0x39), and Locked then clears 0x18
// as well (0x39 to 0x21).
TEST_F(QobCommandTest, SupportedOperationsFollowTheArchiveState) {
  ArchiveInfo info;
  EXPECT_EQ(Command.GetSupportedOps(info), 0x3Fu);
  info.Volume = true;
  EXPECT_EQ(Command.GetSupportedOps(info), 0x39u);
  info.Locked = true;
  EXPECT_EQ(Command.GetSupportedOps(info), 0x21u);
}

}  // namespace
}  // namespace qob::test
