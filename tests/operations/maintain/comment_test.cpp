// Archive comments: set, replaced and removed through the comment command and set by
// adding with a comment file; the refusals that skip one archive and go on.

#include <filesystem>

#include "archive/format/qob_format.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/add.h"
#include "operations/add/archive_comment_file.h"
#include "operations/maintain/maintain.h"
#include "tests/operations/maintain/maintain_fixture.h"

namespace qob::test {
namespace {

// A is 5000 identical bytes that pack well; B is a short stored text.
const std::string A = std::string(5000, 'a'), B = "bravo";

class CommentTest : public MaintainTest {
 protected:
  // Builds a two-entry archive, one entry compressed and one stored, and returns its path.
  std::string Build(const std::string& name) {
    const std::string path = Dir / name;
    BuildArchive(path, {{.Name = "a.txt", .Data = A, .Compressed = true}, {.Name = "b.txt", .Data = B}});
    return path;
  }
  // Runs the comment command over every archive given, with the first one also set as the
  // command's archive name. The switch text is passed as it is: "z" plus a file path, a bare "z",
  // or an empty string for no switch at all.
  int Comment(const std::vector<std::string>& archives, const std::string& commentSwitch) {
    return Run(SetArchiveComment, [&](CommandData& cmd) {
      cmd.ArchiveName = archives.front();
      for (const std::string& archive : archives) cmd.ArchiveNames.Add(archive);
      cmd.CommentFile = commentSwitch;
    });
  }
};

TEST_F(CommentTest, CommentIsSetReplacedAndRemoved) {
  const std::string arc = Build("arc.qob");
  // Entries are compared with this view after every step, so a comment change must never alter any
  // entry's raw bytes.
  const ArchiveView plain = ViewArchive(arc);
  // A long comment packs; one beyond the limit is cut to it.
  std::string longText;
  for (int i = 0; longText.size() < 70000; ++i) longText += "line " + std::to_string(i * 7919 % 1000) + "\n";
  struct Step {
    const char* What;
    std::string Switch;
    std::string Expected;
  };
  // The steps run in order on the same archive, each on the result of the one before. "set again"
  // reuses two.txt, written in the second step.
  const Step steps[] = {
      {"set", "z" + Dir.Write("one.txt", "first comment\r\n"), "first comment\r\n"},
      {"replaced", "z" + Dir.Write("two.txt", "second"), "second"},
      {"cut to the limit", "z" + Dir.Write("long.txt", longText), longText.substr(0, MAX_ARCHIVE_COMMENT)},
      {"removed by the bare switch", "z", ""},
      {"set again", "z" + (Dir / "two.txt"), "second"},
      {"removed by an empty file", "z" + Dir.Write("empty.txt", ""), ""},
      {"removed without a switch", "", ""},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    ASSERT_EQ(Comment({arc}, step.Switch), EXIT_SUCCESS_CODE);
    const ArchiveView view = ViewArchive(arc);
    EXPECT_EQ(view.Comment, step.Expected);
    // The comment flag in the main header must be set exactly when a non-empty comment is stored.
    EXPECT_EQ((view.MainFlags & MHD_COMMENT) != 0, !step.Expected.empty());
    EXPECT_EQ(view.RawEntries, plain.RawEntries);
  }
  EXPECT_TRUE(Ui.Rows.empty());
  EXPECT_TRUE(LeftoverWorkFiles().empty());

  // The block right behind the archive header's fixed part: a packed comment block.
  ASSERT_EQ(Comment({arc}, "z" + (Dir / "one.txt")), EXIT_SUCCESS_CODE);
  const std::string bytes = TempDir::Read(arc);
  // The comment block starts right after the marker and the fixed archive header. Its type byte is
  // at +2, the unpack version at +9 and the method at +10.
  const std::size_t block = MARKER_SIZE + ARCHIVE_HEADER_SIZE;
  ASSERT_GT(bytes.size(), block + COMMENT_HEADER_SIZE);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[block + 2]), BLOCK_COMMENT);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[block + 9]), UNPACK_VERSION);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[block + 10]), METHOD_GOOD);
}

TEST_F(CommentTest, AnUnreadableCommentFileKeepsTheOldComment) {
  const std::string arc = Build("arc.qob");
  ASSERT_EQ(Comment({arc}, "z" + Dir.Write("one.txt", "kept")), EXIT_SUCCESS_CODE);
  const std::string before = TempDir::Read(arc);
  // A comment file that cannot be opened gives only a warning, and the archive keeps its bytes,
  // old comment included.
  EXPECT_EQ(Comment({arc}, "z" + (Dir / "missing.txt")), EXIT_WARNING);
  EXPECT_TRUE(Ui.Reported(Text(TXT_CANNOT_OPEN, {Dir / "missing.txt"})));
  EXPECT_EQ(TempDir::Read(arc), before);
}

TEST_F(CommentTest, ARefusedArchiveIsSkippedAndTheOthersGetTheComment) {
  const std::string first = Build("first.qob");
  const std::string locked = Build("locked.qob");
  SetMainHeaderFlags(locked, MHD_LOCK);
  const std::string broken = Dir.Write("broken.qob", "no archive here");
  const std::string last = Build("last.qob");
  const std::string lockedBefore = TempDir::Read(locked);

  // The locked archive and the file that is not an archive are both refused. The run still
  // continues to last.qob, and the overall result is EXIT_LOCKED.
  EXPECT_EQ(Comment({first, locked, broken, last}, "z" + Dir.Write("c.txt", "shared")), EXIT_LOCKED);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_CANNOT_MODIFY_LOCKED)));
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_UNKNOWN_FORMAT)));
  EXPECT_EQ(ViewArchive(first).Comment, "shared");
  EXPECT_EQ(ViewArchive(last).Comment, "shared");
  // The refused locked archive must come out byte for byte as it was.
  EXPECT_EQ(TempDir::Read(locked), lockedBefore);
}

TEST_F(CommentTest, OnlyTheFirstVolumeOfASetTakesAComment) {
  const std::string arc = Dir / "set.qob";
  // A 2000-byte volume size splits A over at least two volumes; the second is named set.q00.
  BuildArchive(arc, {{.Name = "a.txt", .Data = A}}, {.VolumeSize = 2000});
  const std::string second = Dir / "set.q00";
  ASSERT_TRUE(std::filesystem::exists(second));
  const std::string comment = "z" + Dir.Write("c.txt", "volume comment");
  EXPECT_EQ(Comment({arc}, comment), EXIT_SUCCESS_CODE);
  EXPECT_EQ(ViewArchive(arc).Comment, "volume comment");
  // A later volume is refused with EXIT_LOCKED even though the first volume of the same set
  // accepted the comment.
  EXPECT_EQ(Comment({second}, comment), EXIT_LOCKED);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_CANNOT_MODIFY_VOLUME)));
  // Extraction of the whole set still works after the first volume's header was rewritten.
  EXPECT_EQ(ExtractAll(arc).Files, (std::map<std::string, std::string>{{"a.txt", A}}));
}

TEST_F(CommentTest, AddingWithACommentFileWritesTheComment) {
  const std::string arc = Dir / "new.qob";
  const std::string file = Dir.Write("src/f.txt", "file data");
  // Each call rewrites c.txt with new text and runs an add with the "z" switch pointing at it, so
  // the second call both updates and replaces the comment.
  auto add = [&](const std::string& commentText) {
    const std::string comment = Dir.Write("c.txt", commentText);
    return RunOn(UpdateArchive, arc, [&](CommandData& cmd) {
      cmd.Command = CommandKind::Add;
      cmd.FileMasks.Add(file);
      cmd.CommentFile = "z" + comment;
    });
  };
  ASSERT_EQ(add("made with the archive"), EXIT_SUCCESS_CODE);
  EXPECT_EQ(ViewArchive(arc).Comment, "made with the archive");
  // Updating replaces the comment as well.
  ASSERT_EQ(add("updated"), EXIT_SUCCESS_CODE);
  EXPECT_EQ(ViewArchive(arc).Comment, "updated");
  EXPECT_EQ(ExtractAll(arc).ExitCode, EXIT_SUCCESS_CODE);
}

}  // namespace
}  // namespace qob::test
