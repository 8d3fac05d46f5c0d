/*
 * Tests the free functions of the file-system layer: making folders, mapping archive attribute
 * bits to and from POSIX mode bits, measuring free space, naming files beside the program, and
 * reading list files. ModeOf reduces a stat result to its permission bits for comparison. The
 * ReadListFileTest fixture gives each test a temporary folder, a recording UI, an Operation bound
 * to it and an empty StringList to fill.
 */
#include "core/file/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "core/file/file.h"
#include "core/file/file_attributes.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& name) {
  struct stat st;
  EXPECT_EQ(stat(name.c_str(), &st), 0) << name;
  // Masking with 0777 drops the file type and the setuid, setgid and sticky bits, so only
  // permissions are compared.
  return st.st_mode & 0777;
}

// The last part of the path is taken as a file name, so only a/b is made.
TEST(FileSystemTest, CreatePathFoldersMakesTheFoldersButNotTheLastPart) {
  test::TempDir dir;
  dir.Write("a/existing.txt", "");  // an existing folder on the way is no obstacle
  CreatePathFolders(dir / "a/b/c.txt");
  EXPECT_TRUE(fs::is_directory(dir / "a/b"));
  EXPECT_FALSE(fs::exists(dir / "a/b/c.txt"));
}

// On failure MakeDir returns -1 and leaves the cause in errno: EEXIST for a second make, ENOENT
// when the parent is missing.
TEST(FileSystemTest, MakeDirTellsWhyItFailed) {
  test::TempDir dir;
  EXPECT_EQ(MakeDir(dir / "new", 0), 0);
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  EXPECT_EQ(MakeDir(dir / "new", 0), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(MakeDir(dir / "missing/new", 0), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileSystemTest, ReadOnlyFolderOfAnArchiveStillTakesItsFiles) {
  test::TempDir dir;
  ASSERT_EQ(MakeDir(dir / "ro", FILE_ATTR_FOLDER | FILE_ATTR_READONLY), 0);
  // Even with the read-only attribute the folder keeps owner write, so extraction can still place
  // files in it.
  EXPECT_NE(ModeOf(dir / "ro") & S_IWUSR, 0u);
}

// A leading dot adds HIDDEN, a regular file carries ARCHIVE, a folder carries FOLDER, and a
// missing name gives INVALID_FILE_ATTR.
TEST(FileSystemTest, AttributesOfNames) {
  test::TempDir dir;
  std::string plain = dir.Write("plain.txt", "");
  std::string hidden = dir.Write(".profile", "");
  fs::create_directory(dir / "folder");
  EXPECT_EQ(GetFileAttr(plain), FILE_ATTR_ARCHIVE);
  EXPECT_EQ(GetFileAttr(hidden), FILE_ATTR_ARCHIVE | FILE_ATTR_HIDDEN);
  EXPECT_EQ(GetFileAttr(dir / "folder"), FILE_ATTR_FOLDER);
  EXPECT_EQ(GetFileAttr(dir / "missing"), INVALID_FILE_ATTR);
  EXPECT_TRUE(FileExists(plain));
  EXPECT_FALSE(FileExists(dir / "missing"));
}

TEST(FileSystemTest, ReadOnlyAttributeRoundTrip) {
  test::TempDir dir;
  std::string name = dir.Write("file.txt", "");
  ASSERT_EQ(chmod(name.c_str(), 0664), 0);
  ASSERT_TRUE(SetFileAttr(name, FILE_ATTR_READONLY | FILE_ATTR_ARCHIVE));
  // Read-only removes every write bit: 0664 becomes 0444.
  EXPECT_EQ(ModeOf(name), 0444u);
  EXPECT_EQ(GetFileAttr(name), FILE_ATTR_READONLY | FILE_ATTR_ARCHIVE);
  ASSERT_TRUE(SetFileAttr(name, 0));  // "clear": the archive bit cannot go, the owner may write again
  // Clearing restores only owner write, so 0444 becomes 0644 and group write does not come back.
  EXPECT_EQ(ModeOf(name), 0644u);
  EXPECT_EQ(GetFileAttr(name), FILE_ATTR_ARCHIVE);
}

TEST(FileSystemTest, EntryAttributesApplyToAClosedOutput) {
  test::TempDir dir;
  test::RecordingUi ui;
  Operation op(ui);
  File out(op);
  out.CreateOrStop(dir / "entry.txt");
  out.Close();
  const std::uint8_t dosHost = 0;
  // The attributes are applied by name after Close; with host value 0 the read-only bit removes
  // all write permission.
  out.ApplyEntryAttributes(dosHost, FILE_ATTR_READONLY | FILE_ATTR_ARCHIVE);
  EXPECT_EQ(ModeOf(dir / "entry.txt") & 0222, 0u);
}

TEST(FileSystemTest, FreeDiskSpace) {
  test::TempDir dir;
  std::int64_t folderSpace = FreeDiskSpace(dir.Path().string());
  EXPECT_GT(folderSpace, 0);
  EXPECT_NE(folderSpace, UNKNOWN_FREE_SPACE);
  // A volume about to be written is judged by its folder.
  EXPECT_NE(FreeDiskSpace(dir / "next.qob"), UNKNOWN_FREE_SPACE);
  EXPECT_EQ(FreeDiskSpace("/no/such/folder/next.qob"), UNKNOWN_FREE_SPACE);
}

TEST(FileSystemTest, ProgramFolderFileIsBesideTheRunningProgram) {
  std::string path = ProgramFolderFile("qobfiles.lst");
  EXPECT_EQ(fs::path(path).filename(), "qobfiles.lst");
  // The expected folder comes from /proc/self/exe, so this check relies on Linux's proc file
  // system.
  EXPECT_EQ(fs::path(path).parent_path(), fs::canonical("/proc/self/exe").parent_path());
}

class ReadListFileTest : public ::testing::Test {
protected:
  test::TempDir dir;
  test::RecordingUi ui;
  Operation op{ui};
  StringList list;
};

TEST_F(ReadListFileTest, LinesAreTrimmedOnTheRightAndEmptyOnesSkipped) {
  // After right-trimming of spaces, tabs and CR, two lines are blank and dropped. Leading spaces
  // and the ";" line are kept as text, the 3000-character line is cut to MAX_LIST_LINE, and the
  // final line without a newline still counts, leaving 5 entries.
  std::string name = dir.Write(
      "order.lst", "*.txt  \t\r\n\n   \r\n  $default\n;comment\t\n" + std::string(3000, 'x') + "\nlast");
  ASSERT_TRUE(ReadListFile(op, name, list, false, true));
  ASSERT_EQ(list.Count(), 5u);
  EXPECT_EQ(list[0], "*.txt");
  EXPECT_EQ(list[1], "  $default");
  EXPECT_EQ(list[2], ";comment");
  EXPECT_EQ(list[3], std::string(MAX_LIST_LINE, 'x'));
  EXPECT_EQ(list[4], "last");
}

TEST_F(ReadListFileTest, MissingFileIsFalseOrAStopWithOpenError) {
  std::string name = dir / "missing.lst";
  // With the last argument false, a missing list returns false and reports nothing; with it true,
  // the call reports "Cannot open" and stops with EXIT_OPEN.
  EXPECT_FALSE(ReadListFile(op, name, list, false, false));
  EXPECT_TRUE(ui.Rows.empty());
  try {
    ReadListFile(op, name, list, false, true);
    FAIL() << "the missing list did not stop";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_OPEN);
  }
  ASSERT_FALSE(ui.Rows.empty());
  EXPECT_EQ(ui.Rows[0].Text, "Cannot open " + name);
}

TEST_F(ReadListFileTest, ProgramFolderNamesAreTakenFromThere) {
  // The process id keeps the name apart from parallel runs, because the program folder is shared.
  std::string name = "qob_list_test_" + std::to_string(getpid()) + ".lst";
  std::string path = ProgramFolderFile(name);
  {
    File out(op);
    out.CreateOrStop(path);
    out.Write("one\n", 4);
    out.Close();
  }
  // The third argument true looks the bare name up in the program folder, and the file is removed
  // before the assertions so a failure cannot leave it behind.
  bool read = ReadListFile(op, name, list, true, false);
  fs::remove(path);
  ASSERT_TRUE(read);
  ASSERT_EQ(list.Count(), 1u);
  EXPECT_EQ(list[0], "one");
}

}  // namespace
}  // namespace qob
