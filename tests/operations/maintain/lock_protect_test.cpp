// Locking and protecting: the archive copied as it is, with the locked flag or a
// recovery record, volume by volume; a locked archive refused by every writer after.

#include <algorithm>
#include <filesystem>

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/add.h"
#include "operations/maintain/maintain.h"
#include "tests/operations/maintain/maintain_fixture.h"

namespace qob::test {
namespace {

// A is 30005 bytes, enough to span several volumes when stored; B is short.
const std::string A = std::string(30000, 'a') + "alpha", B = "bravo";

class LockProtectTest : public MaintainTest {
 protected:
  std::string Arc() const { return Dir / "arc.qob"; }
  void Build() {
    BuildArchive(Arc(), {{.Name = "a.txt", .Data = A, .Compressed = true}, {.Name = "b.txt", .Data = B}});
  }
};

// A comment is set before locking, so the check can confirm that locking keeps it.
TEST_F(LockProtectTest, LockedArchiveKeepsItsEntriesAndRefusesEveryChange) {
  Build();
  const std::string comment = Dir.Write("comment.txt", "the comment");
  ASSERT_EQ(RunOn(SetArchiveComment, Arc(), [&](CommandData& cmd) { cmd.CommentFile = "z" + comment; }),
            EXIT_SUCCESS_CODE);
  const ArchiveView before = ViewArchive(Arc());
  // Locking sets the flag in the main header but leaves every entry's raw bytes as they were.
  ASSERT_EQ(RunOn(ApplyLock, Arc()), EXIT_SUCCESS_CODE);
  const ArchiveView locked = ViewArchive(Arc());
  EXPECT_TRUE(locked.MainFlags & MHD_LOCK);
  EXPECT_EQ(locked.RawEntries, before.RawEntries);
  EXPECT_EQ(locked.Comment, "the comment");
  const ExtractionRun out = ExtractAll(Arc());
  EXPECT_EQ(out.Files, (std::map<std::string, std::string>{{"a.txt", A}, {"b.txt", B}}));

  const std::string lockedBytes = TempDir::Read(Arc());
  const std::string newFile = Dir.Write("src/new.txt", "new");
  struct Case {
    const char* What;
    std::function<void(Operation&)> Operation;
    std::function<void(CommandData&)> Settings;
  };
  // Every writer is tried on the locked archive, lock and protect included. Each must return
  // EXIT_LOCKED, report the locked message and leave the file byte-identical.
  const Case cases[] = {
      {"add", UpdateArchive,
       [&](CommandData& cmd) {
         cmd.Command = CommandKind::Add;
         cmd.FileMasks.Add(newFile);
       }},
      {"delete", DeleteEntries,
       [](CommandData& cmd) {
         cmd.Command = CommandKind::Delete;
         cmd.FileMasks.Add("a.txt");
       }},
      {"comment", SetArchiveComment, [](CommandData& cmd) { cmd.CommentFile = "z"; }},
      {"lock", ApplyLock, {}},
      {"protect", ApplyProtection, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    Ui.Rows.clear();
    EXPECT_EQ(RunOn(c.Operation, Arc(), c.Settings), EXIT_LOCKED);
    EXPECT_TRUE(Ui.Reported(LoadText(TXT_CANNOT_MODIFY_LOCKED)));
    EXPECT_EQ(TempDir::Read(Arc()), lockedBytes);
  }
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

TEST_F(LockProtectTest, EveryVolumeOfASetIsLockedOnItsOwn) {
  // With 12000-byte volumes, the stored A and B fill the three volumes checked on the next line.
  BuildArchive(Arc(), {{.Name = "a.txt", .Data = A}, {.Name = "b.txt", .Data = B}}, {.VolumeSize = 12000});
  const std::vector<std::string> volumes = {Arc(), Dir / "arc.q00", Dir / "arc.q01"};
  for (const std::string& volume : volumes) ASSERT_TRUE(std::filesystem::exists(volume)) << volume;
  // One lock run started on the first volume must walk the whole set.
  ASSERT_EQ(RunOn(ApplyLock, Arc()), EXIT_SUCCESS_CODE);
  for (const std::string& volume : volumes) {
    const ArchiveView view = ViewArchive(volume);
    // Each volume must carry both the lock flag and the volume flag; locking must not clear the
    // volume flag.
    EXPECT_EQ(view.MainFlags & (MHD_LOCK | MHD_VOLUME), MHD_LOCK | MHD_VOLUME) << volume;
  }
  const ExtractionRun out = ExtractAll(Arc());
  EXPECT_EQ(out.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_EQ(out.Files, (std::map<std::string, std::string>{{"a.txt", A}, {"b.txt", B}}));
}

TEST_F(LockProtectTest, ProtectionAddsOneRecordOfTheAutomaticSize) {
  Build();
  const ArchiveView before = ViewArchive(Arc());
  // Protecting twice: the second record replaces the first, which describes old bytes.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(RunOn(ApplyProtection, Arc()), EXIT_SUCCESS_CODE);
    const ArchiveView protectedView = ViewArchive(Arc());
    EXPECT_TRUE(protectedView.MainFlags & MHD_PROTECT);
    // Protection adds a recovery record but does not lock the archive, so later writers still
    // accept it.
    EXPECT_FALSE(protectedView.MainFlags & MHD_LOCK);
    EXPECT_EQ(protectedView.OtherBlockTypes, (std::vector<std::uint8_t>{BLOCK_RECOVERY}));
    // The entries' raw bytes stay unchanged through both rounds; only the flag and the recovery
    // block differ.
    EXPECT_EQ(protectedView.RawEntries, before.RawEntries);
  }
  EXPECT_EQ(ExtractAll(Arc(), true).ExitCode, EXIT_SUCCESS_CODE);
}

}  // namespace
}  // namespace qob::test
