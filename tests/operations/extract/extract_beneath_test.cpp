// Outputs are made beneath the destination and nowhere else: a symbolic link among the
// folders of an output (already in the destination, or made by an earlier entry) is
// never followed, and no output replaces the archive being read.

#include <sys/stat.h>
#include <unistd.h>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/extract/extract_fixture.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

enum class Mode { OverwriteAll, Skip, AssumeYes };

void SetMode(Operation& op, Mode mode) {
  op.EditCommand().OverwriteMode = mode == Mode::OverwriteAll ? OVERWRITE_ALL
                                   : mode == Mode::Skip       ? OVERWRITE_SKIP
                                                              : OVERWRITE_ASK;
  op.Answers.AssumeYes = mode == Mode::AssumeYes;
}

TEST_F(ExtractTest, LinkedFolderInTheDestinationIsNeverFollowed) {
  struct Case {
    const char* What;
    std::string LinkAt;  // beneath the destination
    std::string Target;  // the link's text
    std::string Prefix;  // of the entries that would pass through the link
  };
  const Case cases[] = {
      {"absolute", "a", (Dir / "elsewhere"), "a"},
      {"relative", "a", "../../../elsewhere", "a"},
      {"deeper", "a/b", (Dir / "elsewhere"), "a\\b"},
  };
  for (const Case& c : cases) {
    for (Mode mode : {Mode::OverwriteAll, Mode::Skip, Mode::AssumeYes}) {
      SCOPED_TRACE(std::string(c.What) + " " + std::to_string(static_cast<int>(mode)));
      StartOver();
      SetMode(Op, mode);
      fs::remove_all(Dir / "elsewhere");
      fs::create_directories(Dir / "elsewhere");
      fs::create_directories(fs::path(OutFile(c.LinkAt)).parent_path());
      ASSERT_EQ(symlink(c.Target.c_str(), OutFile(c.LinkAt).c_str()), 0);
      const std::string archive = Build("a.qob", {{.Name = c.Prefix + "\\sub", .Folder = true},
                                                  {.Name = c.Prefix + "\\evil.txt", .Data = "evil"},
                                                  {.Name = "ok.txt", .Data = "ok"}});

      EXPECT_EQ(Extract({archive}), EXIT_WARNING);
      EXPECT_TRUE(fs::is_empty(Dir / "elsewhere"));
      const std::string link = OutFile(c.LinkAt);
      EXPECT_EQ(Errors(), (Names{Text(TXT_LINK_IN_OUTPUT_PATH, {c.Prefix + "\\sub", link}),
                                 Text(TXT_LINK_IN_OUTPUT_PATH, {c.Prefix + "\\evil.txt", link})}));
      EXPECT_EQ(TempDir::Read(OutFile("ok.txt")), "ok");
      EXPECT_TRUE(fs::is_symlink(link));
    }
  }
}

// Without a destination the current folder is the one outputs stay beneath.
TEST_F(ExtractTest, TheCurrentFolderIsTheDestinationWhenNoneIsGiven) {
  fs::create_directories(Out());
  fs::create_directories(Dir / "elsewhere");
  ASSERT_EQ(symlink((Dir / "elsewhere").c_str(), OutFile("a").c_str()), 0);
  const std::string archive = Build("a.qob", {{.Name = "a\\evil.txt", .Data = "evil"}});
  Op.EditCommand().DestinationFolder.clear();
  const fs::path previous = fs::current_path();
  fs::current_path(Out());
  const int code = Extract({archive});
  fs::current_path(previous);
  EXPECT_EQ(code, EXIT_WARNING);
  EXPECT_TRUE(fs::is_empty(Dir / "elsewhere"));
}

// An entry named as the archive, extracted into the archive's folder: whatever the
// overwrite mode or command, the archive is read on to its end.
TEST_F(ExtractTest, NoOutputReplacesTheArchiveBeingRead) {
  struct Case {
    const char* What;
    CommandKind Command;
    Mode OverwriteMode;
    std::string Entry;
  };
  const Case cases[] = {
      {"x -o+", CommandKind::ExtractWithPaths, Mode::OverwriteAll, "a.qob"},
      {"x -y", CommandKind::ExtractWithPaths, Mode::AssumeYes, "a.qob"},
      {"e -y", CommandKind::Extract, Mode::AssumeYes, "old\\a.qob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    StartOver(c.Command);
    SetMode(Op, c.OverwriteMode);
    Op.EditCommand().DestinationFolder = Dir.Path().string();
    const std::string archive = Build("a.qob", {{.Name = "first.txt", .Data = "first"},
                                                {.Name = c.Entry, .Data = "would empty the archive"},
                                                {.Name = "last.txt", .Data = "last"}});
    const std::string before = TempDir::Read(archive);

    EXPECT_EQ(Extract({archive}), EXIT_OPEN);
    EXPECT_EQ(TempDir::Read(archive), before);
    EXPECT_EQ(Errors(), Names{Text(TXT_OUTPUT_IS_ARCHIVE, {archive})});
    EXPECT_EQ(TempDir::Read(Dir / "last.txt"), "last");
  }
}

// A volume not read yet is as much the archive as the one being read.
TEST_F(ExtractTest, NoOutputReplacesALaterVolumeOfTheSet) {
  const std::string big = SampleText(6000, 7);
  const std::vector<std::string> volumes =
      BuildArchive(Dir / "v.qob", {{.Name = "v.q00", .Data = "tiny"}, {.Name = "big.txt", .Data = big}},
                   {.VolumeSize = 2500});
  ASSERT_GE(volumes.size(), 2u);
  ASSERT_EQ(volumes[1], Dir / "v.q00");
  const std::string second = TempDir::Read(volumes[1]);
  Op.EditCommand().DestinationFolder = Dir.Path().string();

  EXPECT_EQ(Extract({volumes[0]}), EXIT_OPEN);
  EXPECT_EQ(TempDir::Read(volumes[1]), second);
  EXPECT_EQ(TempDir::Read(Dir / "big.txt"), big);
}

}  // namespace
}  // namespace qob::test
