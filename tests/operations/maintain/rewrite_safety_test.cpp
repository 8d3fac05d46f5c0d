// Rewrites that must not lose anything: two writers of one archive at the same time,
// work files that killed runs left behind, and the recovery record an archive had.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/add.h"
#include "operations/maintain/maintain.h"
#include "operations/recovery/record_search.h"
#include "tests/operations/maintain/maintain_fixture.h"

namespace qob::test {
namespace {

const std::string A = std::string(30000, 'a') + "alpha", B = "bravo";

// A user interface that answers the yes/no question as told and can run something of
// the test's in the middle of the operation: when it names the archive it works on,
// which a rewrite does once it has opened the old archive.
class HookUi : public RecordingUi {
 public:
  void ShowArchiveTitle(const std::string& title) override {
    RecordingUi::ShowArchiveTitle(title);
    if (!InTheMiddle) return;
    const std::function<void()> hook = std::move(InTheMiddle);
    InTheMiddle = nullptr;
    hook();
  }
  bool AskYesNo(const std::string& text) override {
    Questions.push_back(text);
    Asked = true;
    return AnswerYes;
  }

  std::function<void()> InTheMiddle;
  bool AnswerYes = false;
  std::atomic<bool> Asked{false};
};

// The archive's lock as another writer holds it: released when the object goes.
class ForeignLock {
 public:
  explicit ForeignLock(const std::string& path) : Descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(flock(Descriptor, LOCK_EX | LOCK_NB), 0);
  }
  ~ForeignLock() { ::close(Descriptor); }

 private:
  int Descriptor;
};

class RewriteSafetyTest : public MaintainTest {
 protected:
  std::string Arc() const { return Dir / "arc.qob"; }
  void Build() {
    BuildArchive(Arc(), {{.Name = "a.txt", .Data = A, .Compressed = true}, {.Name = "b.txt", .Data = B}});
  }
  std::function<void(CommandData&)> On(const std::function<void(CommandData&)>& settings) const {
    return [this, settings](CommandData& cmd) {
      cmd.ArchiveName = Arc();
      cmd.ArchiveNames.Add(Arc());
      if (settings) settings(cmd);
    };
  }
  std::function<void(CommandData&)> Adding(const std::string& file) const {
    return On([file](CommandData& cmd) {
      cmd.Command = CommandKind::Add;
      cmd.FileMasks.Add(file);
    });
  }
};

struct Rewrite {
  const char* What;
  std::function<void(Operation&)> Operation;
  std::function<void(CommandData&)> Settings;
};

TEST_F(RewriteSafetyTest, EveryRewriteOfAnArchiveAnotherWriterHoldsStopsWithTheLockedCode) {
  Build();
  const std::string before = TempDir::Read(Arc());
  const std::string newFile = Dir.Write("new.txt", "new");
  const std::string comment = Dir.Write("comment.txt", "the comment");
  const std::string module = Dir.Write("basic.sfx", ModuleBytes(1000, 'm'));
  const Rewrite rewrites[] = {
      {"add", UpdateArchive,
       [&](CommandData& cmd) {
         cmd.Command = CommandKind::Add;
         cmd.FileMasks.Add(newFile);
       }},
      {"delete", DeleteEntries,
       [](CommandData& cmd) {
         cmd.Command = CommandKind::Delete;
         cmd.FileMasks.Add("b.txt");
       }},
      {"comment", SetArchiveComment, [&](CommandData& cmd) { cmd.CommentFile = "z" + comment; }},
      {"lock", ApplyLock, {}},
      {"protect", ApplyProtection, {}},
      {"self-extracting", BuildSfxArchive,
       [&](CommandData& cmd) {
         cmd.SfxWanted = 1;
         cmd.SfxModule = module;
       }},
  };
  const ForeignLock held(Arc());
  for (const Rewrite& rewrite : rewrites) {
    SCOPED_TRACE(rewrite.What);
    HookUi ui;
    EXPECT_EQ(RunOperation(ui, rewrite.Operation, On(rewrite.Settings)), EXIT_LOCKED);
    EXPECT_TRUE(ui.Reported(Text(TXT_ARCHIVE_LOCKED_BY_OTHER, {Arc()})));
    EXPECT_EQ(TempDir::Read(Arc()), before);
    EXPECT_FALSE(std::filesystem::exists(Dir / "arc.run"));
  }
  // Readers never take the lock.
  EXPECT_EQ(ExtractAll(Arc(), true).ExitCode, EXIT_SUCCESS_CODE);
  // -y: nobody is asked, the writer stops at once.
  HookUi ui;
  ui.AnswerYes = true;
  const auto lockAssumingYes = [](Operation& op) {
    op.Answers.AssumeYes = true;
    ApplyLock(op);
  };
  EXPECT_EQ(RunOperation(ui, lockAssumingYes, On({})), EXIT_LOCKED);
  EXPECT_FALSE(ui.Asked);
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

// The second writer starts while the first is half-way through its rewrite: it waits
// and then changes the first one's result, or, told not to wait, stops with 4. Either
// way the first one's change is in the archive.
TEST_F(RewriteSafetyTest, ASecondWriterWaitsForTheFirstOrStopsAndNoChangeIsLost) {
  const std::string first = Dir.Write("first.txt", "first");
  const std::string second = Dir.Write("second.txt", "second");
  struct Case {
    const char* What;
    std::function<void(Operation&)> Operation;
    std::function<void(CommandData&)> Settings;
    bool Wait;
    int ExitCode;
    std::vector<std::string> Entries;
  };
  const Case cases[] = {
      {"add waits",
       UpdateArchive,
       Adding(second),
       true,
       EXIT_SUCCESS_CODE,
       {"a.txt", "b.txt", "first.txt", "second.txt"}},
      {"delete waits",
       DeleteEntries,
       On([](CommandData& cmd) {
         cmd.Command = CommandKind::Delete;
         cmd.FileMasks.Add("a.txt");
       }),
       true,
       EXIT_SUCCESS_CODE,
       {"b.txt", "first.txt"}},
      {"add does not wait",
       UpdateArchive,
       Adding(second),
       false,
       EXIT_LOCKED,
       {"a.txt", "b.txt", "first.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Build();
    HookUi firstUi;
    HookUi secondUi;
    secondUi.AnswerYes = c.Wait;
    std::atomic<bool> secondDone{false};
    int secondCode = -1;
    std::thread secondWriter;
    firstUi.InTheMiddle = [&] {
      secondWriter = std::thread([&] {
        secondCode = RunOperation(secondUi, c.Operation, c.Settings);
        secondDone = true;
      });
      // The first goes on once the second has met the lock (or, with nothing to stop
      // it, has finished its own rewrite).
      while (!secondUi.Asked && !secondDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    EXPECT_EQ(RunOperation(firstUi, UpdateArchive, Adding(first)), EXIT_SUCCESS_CODE);
    secondWriter.join();
    EXPECT_EQ(secondCode, c.ExitCode);
    EXPECT_TRUE(secondUi.Asked);
    // Added files keep their folders in the archive: their names alone are compared.
    std::vector<std::string> names;
    for (const std::string& entry : ViewArchive(Arc()).EntryNames)
      names.push_back(entry.substr(entry.find_last_of('\\') + 1));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.Entries);
    EXPECT_TRUE(LeftoverWorkFiles().empty());
  }
}

// A work file whose run was killed is removed by the next rewrite in its folder, which
// says so; a live run's work file, and files that only look like work files, stay.
TEST_F(RewriteSafetyTest, WorkFilesOfKilledRunsGoWithTheNextRewriteBesideThem) {
  Build();
  const std::string leftover = Dir.Write("__qob_Ab12Cd", "half an archive");
  const std::string live = Dir / "__qob_Live01";
  const int liveDescriptor = ::open(live.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(liveDescriptor, LOCK_EX | LOCK_NB), 0);
  const std::string lookalike = Dir.Write("__qob_toolong1", "mine");
  std::filesystem::create_directory(Dir / "__qob_Folder");
  std::filesystem::create_symlink(lookalike, Dir / "__qob_Link01");

  ASSERT_EQ(RunOn(ApplyLock, Arc()), EXIT_SUCCESS_CODE);
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(Said(Text(TXT_REMOVED_LEFTOVER_WORK_FILE, {leftover})));
  for (const std::string& kept : {live, lookalike, Dir / "__qob_Folder", Dir / "__qob_Link01"})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept))) << kept;
  ::close(liveDescriptor);
}

TEST_F(RewriteSafetyTest, RewritesKeepTheRecoveryRecordTheArchiveHad) {
  const std::string comment = Dir.Write("comment.txt", "the comment");
  const std::string module = Dir.Write("basic.sfx", ModuleBytes(1000, 'm'));
  const Rewrite rewrites[] = {
      {"lock", ApplyLock, {}},
      {"comment", SetArchiveComment, [&](CommandData& cmd) { cmd.CommentFile = "z" + comment; }},
      {"delete", DeleteEntries,
       [](CommandData& cmd) {
         cmd.Command = CommandKind::Delete;
         cmd.FileMasks.Add("b.txt");
       }},
      {"self-extracting", BuildSfxArchive,
       [&](CommandData& cmd) {
         cmd.SfxWanted = 1;
         cmd.SfxModule = module;
       }},
  };
  for (const Rewrite& rewrite : rewrites) {
    SCOPED_TRACE(rewrite.What);
    // Stored, so that the archive fills more sectors than the record has parity sectors.
    BuildArchive(Arc(), {{.Name = "a.txt", .Data = A}, {.Name = "b.txt", .Data = B}});
    std::filesystem::remove(Dir / "arc.run");
    ASSERT_EQ(RunOn(ApplyProtection, Arc(), [](CommandData& cmd) { cmd.RecoverySectors = 3; }),
              EXIT_SUCCESS_CODE);
    ASSERT_EQ(RunOperation(Ui, rewrite.Operation, On(rewrite.Settings)), EXIT_SUCCESS_CODE);
    const std::string result = std::filesystem::exists(Dir / "arc.run") ? Dir / "arc.run" : Arc();
    const ArchiveView view = ViewArchive(result);
    EXPECT_TRUE(view.MainFlags & MHD_PROTECT);
    EXPECT_EQ(view.OtherBlockTypes, (std::vector<std::uint8_t>{BLOCK_RECOVERY}));
    Operation op(Ui);
    Archive archive(op);
    ASSERT_TRUE(archive.Open(result));
    const std::optional<FoundRecoveryRecord> record = FindRecoveryRecord(archive);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->Header.ParitySectors, 3);
    EXPECT_EQ(ExtractAll(result, true).ExitCode, EXIT_SUCCESS_CODE);
  }
}

}  // namespace
}  // namespace qob::test
