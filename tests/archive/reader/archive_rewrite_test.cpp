/*
 * Tests rewriting an archive. A work archive is created, CopyHead copies the start of the source,
 * optionally with a new comment, and CopyAllRemaining copies the blocks from where the source
 * stands. ReplaceOldArchive then moves the work file onto the old archive's path. The source must
 * have skipped its archive header before the blocks are copied. Blocks lists what a reopened copy
 * holds, showing which blocks survive: files, file comments, subblocks and unknown blocks without
 * SKIP_IF_UNKNOWN. Replacing is checked for keeping the old time, for keeping the old archive when
 * the rename fails, and for working across file systems.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/reader/archive.h"
#include "tests/archive/reader/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using test::ArchiveBuilder;
namespace fs = std::filesystem;

// Builds a block of a type the reader does not know, listed as 122 by Blocks, with its data behind
// the header.
std::vector<std::uint8_t> UnknownBlock(std::uint16_t flags, std::string_view data) {
  std::vector<std::uint8_t> bytes;
  AppendBlockHeader(bytes, {0, 0x7A, static_cast<std::uint16_t>(flags | LONG_BLOCK), 11,
                            static_cast<std::uint32_t>(data.size())});
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

class ArchiveRewriteTest : public ::testing::Test {
 protected:
  test::RecordingUi Ui;
  Operation Op{Ui};
  test::TempDir Dir;

  // OpenChecked stops the operation instead of returning false, so a bad copy ends the test.
  std::unique_ptr<Archive> OpenChecked(const std::string& path) {
    auto archive = std::make_unique<Archive>(Op);
    archive->OpenChecked(path);
    return archive;
  }

  // The blocks of an archive as "type:name" for files and "type" for the others.
  std::vector<std::string> Blocks(Archive& archive) {
    std::vector<std::string> blocks;
    archive.SkipArchiveHeader();
    // A block-type mask of 0 makes NextBlock stop at every block, so each type is listed.
    while (archive.NextBlock(0) > 0) {
      std::uint8_t type = archive.CurrentBlock.HeadType;
      std::string text = std::to_string(type);
      if (type == BLOCK_FILE) {
        archive.NextBlock(BLOCK_FILE);
        std::string data(static_cast<std::size_t>(archive.FileHeader.PackSize), '\0');
        archive.Read(data.data(), data.size());
        text += ":" + archive.FileHeader.WorkingName + "=" + data;
        // File comments are carried by the file header and shown after "#".
        if (archive.FileComment)
          text += "#" + std::string(archive.FileComment->Data.begin(), archive.FileComment->Data.end());
      }
      blocks.push_back(text);
      archive.SkipBlock();
    }
    return blocks;
  }
};

TEST_F(ArchiveRewriteTest, ARewriteCopiesTheArchiveAndDropsWhatMustNotCarryOver) {
  CommentBlock comment = MakeStoredComment("archive comment");
  CommentBlock fileComment = MakeStoredComment("file comment");
  ArchiveBuilder builder;
  builder.Stub(300, 'M')
      .Start(MHD_SOLID | MHD_PROTECT, &comment)
      .File("a", "AAA", LHD_SOLID, 0x5A000000, &fileComment)
      .Subblock("belongs to a")
      .Recovery()
      .File("b", "BB", LHD_SOLID)
      .Append(UnknownBlock(0, "kept"))
      .Append(UnknownBlock(SKIP_IF_UNKNOWN, "dropped"))
      .File("c", "C", LHD_SOLID, 0x5C000000);
  auto source = OpenChecked(Dir.Write("old.qob", builder.Str()));
  // CopyAllRemaining copies from the source's current position, so the archive header is passed
  // first.
  source->SkipArchiveHeader();

  Archive work(Op);
  ASSERT_TRUE(work.Create(Dir / "work"));
  work.CopyHead(source.get());
  EXPECT_TRUE(work.CopyAllRemaining(*source));
  // NewestTime is the largest file time copied: c's 0x5C000000 beats a's 0x5A000000.
  EXPECT_EQ(work.NewestTime, 0x5C000000u);
  work.Close();

  auto copy = OpenChecked(Dir / "work");
  EXPECT_EQ(copy->SfxSize, 300u);
  EXPECT_TRUE(copy->Solid);
  EXPECT_FALSE(copy->HasRecoveryRecord) << "the recovery record was not copied";
  EXPECT_EQ(copy->ReadArchiveComment(1000), "archive comment");
  EXPECT_EQ(Blocks(*copy),
            (std::vector<std::string>{"116:a=AAA#file comment", "119", "116:b=BB", "122", "116:c=C"}));
  EXPECT_TRUE(Ui.Rows.empty());
}

TEST_F(ArchiveRewriteTest, ANewCommentReplacesOrRemovesTheOldOne) {
  CommentBlock old = MakeStoredComment("old");
  ArchiveBuilder builder;
  builder.Start(0, &old).File("f", "x");
  auto source = OpenChecked(Dir.Write("old.qob", builder.Str()));
  CommentBlock replacement = MakeStoredComment("new comment");
  // An empty CommentBlock removes the comment instead of keeping the old one.
  CommentBlock none;
  for (auto [newComment, expected] : {std::pair{&replacement, "new comment"}, std::pair{&none, ""}}) {
    Archive work(Op);
    ASSERT_TRUE(work.Create(Dir / "work"));
    work.CopyHead(source.get(), newComment);
    // The copy before walked the source to its end, so each round goes back past the archive
    // header.
    source->SkipArchiveHeader();
    work.CopyAllRemaining(*source);
    work.Close();
    auto copy = OpenChecked(Dir / "work");
    // expected is non-empty only for the replacement case, so HasComment must match it.
    EXPECT_EQ(copy->HasComment, *expected != '\0');
    EXPECT_EQ(copy->ReadArchiveComment(1000), expected);
    EXPECT_EQ(Blocks(*copy), std::vector<std::string>{"116:f=x"});
  }
}

TEST_F(ArchiveRewriteTest, ReplacingPutsTheWorkArchiveInPlaceWithTheOldTime) {
  std::string oldPath = Dir.Write("arc.qob", ArchiveBuilder().Start().File("old", "1").Str());
  std::string workPath = Dir.Write("work.tmp", ArchiveBuilder().Start().File("new", "2").Str());
  struct stat before;
  ASSERT_EQ(stat(oldPath.c_str(), &before), 0);
  // The old time is set 48 hours back so that keeping it differs from the time of the replace.
  fs::last_write_time(oldPath, fs::last_write_time(oldPath) - std::chrono::hours(48));
  auto old = OpenChecked(oldPath);
  Archive work(Op);
  ASSERT_TRUE(work.Open(workPath, true));
  // With ARCTIME_KEEP the replaced archive takes the old archive's modification time.
  Op.EditCommand().ArchiveTime = ARCTIME_KEEP;
  DosTime oldTime = old->GetModTime();

  work.ReplaceOldArchive(*old);

  EXPECT_FALSE(fs::exists(workPath));
  // Only the archive is left in the folder: the work file was moved onto it, not copied beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1);
  auto replaced = OpenChecked(oldPath);
  EXPECT_EQ(Blocks(*replaced), std::vector<std::string>{"116:new=2"});
  EXPECT_EQ(replaced->GetModTime(), oldTime);
}

TEST_F(ArchiveRewriteTest, AFailedReplaceKeepsTheOldArchive) {
  const std::string oldContent = ArchiveBuilder().Start().File("old", "keep me").Str();
  std::string oldPath = Dir.Write("arc.qob", oldContent);
  auto old = OpenChecked(oldPath);
  Archive work(Op);
  ASSERT_TRUE(work.Create(Dir / "work.tmp"));
  work.CopyHead(old.get());
  // The work file goes away behind the operation's back, so it cannot be renamed.
  fs::remove(Dir / "work.tmp");
  try {
    work.ReplaceOldArchive(*old);
    FAIL() << "the replace reported success";
  } catch (const OperationStopped& stop) {
    // The failed rename stops the operation with EXIT_OPEN, and the old archive keeps every byte.
    EXPECT_EQ(stop.ExitCode(), EXIT_OPEN);
  }
  EXPECT_TRUE(Ui.Reported("Cannot rename"));
  EXPECT_EQ(test::TempDir::Read(oldPath), oldContent);
}

TEST_F(ArchiveRewriteTest, AcrossFileSystemsTheCopyIsCompletedBesideTheOldArchive) {
  // mkdtemp fills in the X characters in place, so it needs the string's writable buffer.
  std::string other = "/dev/shm/qobtest_XXXXXX";
  if (!fs::is_directory("/dev/shm") || mkdtemp(other.data()) == nullptr)
    GTEST_SKIP() << "no second file system";
  struct stat here, there;
  stat(Dir.Path().c_str(), &here);
  stat(other.c_str(), &there);
  // A rename on the same device would not test the cross-file-system path, so the test is skipped.
  if (here.st_dev == there.st_dev) {
    fs::remove_all(other);
    GTEST_SKIP() << "/dev/shm is on the same file system";
  }

  std::string oldPath = Dir.Write("arc.qob", ArchiveBuilder().Start().File("old", "1").Str());
  auto old = OpenChecked(oldPath);
  Archive work(Op);
  ASSERT_TRUE(work.Create(other + "/work"));
  work.CopyHead(old.get());
  old->SkipArchiveHeader();
  work.CopyAllRemaining(*old);
  // The work file lives on another file system, so it cannot simply be renamed onto oldPath.
  work.ReplaceOldArchive(*old);

  EXPECT_FALSE(fs::exists(other + "/work"));
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path()), fs::directory_iterator()), 1)
      << "no temporary copy may be left beside the archive";
  auto replaced = OpenChecked(oldPath);
  EXPECT_EQ(Blocks(*replaced), std::vector<std::string>{"116:old=1"});
  fs::remove_all(other);
}

}  // namespace
}  // namespace qob
