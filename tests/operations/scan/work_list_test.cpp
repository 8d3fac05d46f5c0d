/*
 * Tests how the add work list is finished, ordered, grouped and named: duplicate removal after a
 * real scan, the order SortForAdding gives with and without file-order groups, the group numbers
 * ApplyFileOrder reads from list files, and the names ArchiveNameOf stores for each path mode.
 * Most tests build the list by hand through Add, which sets only the state, size and folder flag,
 * and then read the result back in list order through Order. One Operation, bound to the recording
 * UI, and one AddList are shared by all the steps of a test.
 */
#include "operations/scan/work_list.h"

#include <gtest/gtest.h>

#include "core/file/file_attributes.h"
#include "operations/scan/file_scan.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using Names = std::vector<std::string>;

// Members are built in declaration order, so ui exists before op binds to it, and each test starts
// with its own empty list and folder.
class WorkListTest : public ::testing::Test {
 protected:
  // Returns the new item so that a test can set OldPosition or Group on it in the same statement.
  AddFileItem& Add(const std::string& name, std::uint16_t state = ITEM_NEW, std::int64_t size = 0,
                   bool folder = false) {
    AddFileItem& item = list.Append(name);
    item.State = state;
    item.Size = size;
    // The folder flag decides which new items sort as folders: n/dir and s/dir come before the new
    // files in both order tests.
    item.Attributes = folder ? FILE_ATTR_FOLDER : FILE_ATTR_ARCHIVE;
    return item;
  }

  Names Order() const {
    Names names;
    for (const AddFileItem& item : list.Items) names.push_back(list.NameOf(item));
    return names;
  }

  // Writes the lines to qobfiles.lst in the test folder and returns its path; every call uses that
  // one name.
  std::string FileOrderList(const std::string& lines) { return dir.Write("qobfiles.lst", lines); }

  test::TempDir dir;
  test::RecordingUi ui;
  Operation op{ui};
  AddList list;
};

// sub/a.txt is found twice and sub/A.txt once, so three items go in and one of the a.txt items
// must end as ITEM_SKIP.
TEST_F(WorkListTest, DuplicatesKeepTheFirstFoundAndNamesDifferingInCaseStay) {
  const std::string a = dir.Write("sub/a.txt", "1");
  dir.Write("sub/A.txt", "2");
  // Found first by the plain name (its folder is the base), then again by the
  // recursive mask (the test folder is the base).
  op.EditCommand().FileMasks.Add(a);
  op.EditCommand().FileMasks.Add(dir.Path().string() + "/*.txt");
  op.EditCommand().RecurseMode = RECURSE_WILDCARDS;
  ScanFiles(op, list, {}, op.Cmd.ArchiveName);
  ASSERT_EQ(list.Items.size(), 3u);
  FinishWorkList(list);

  Names kept;
  for (const AddFileItem& item : list.Items) {
    if (item.State == ITEM_SKIP) continue;
    kept.push_back(list.NameOf(item));
    // The kept copy stores as "a.txt" with PATHS_NO_BASE, so it is the one found by the plain name
    // with sub as its base; the copy from the *.txt mask has the test folder as base and would
    // keep "sub" in its name.
    if (list.NameOf(item) == a) {
      EXPECT_EQ(ArchiveNameOf(list, item, PATHS_NO_BASE), "a.txt");
    }
  }
  EXPECT_EQ(kept, (Names{dir / "sub/A.txt", a}));
}

// Expected: old items by OldPosition (old1 100, block 150, old2 200), then the new folder, then
// the new files, with the skipped item last.
TEST_F(WorkListTest, OrderWithoutGroups) {
  Add("n/b.txt", ITEM_NEW, 5);
  Add("old2", ITEM_COPY).OldPosition = 200;
  Add("skipped", ITEM_SKIP);
  Add("n/a.txt", ITEM_NEW, 1);
  Add("n/dir", ITEM_NEW, 0, true);
  Add("old1", ITEM_REPLACE).OldPosition = 100;
  Add("block", ITEM_COPY_BLOCK).OldPosition = 150;
  SortForAdding(op, list, false);
  EXPECT_EQ(Order(), (Names{"old1", "block", "old2", "n/dir", "n/b.txt", "n/a.txt", "skipped"}));
}

TEST_F(WorkListTest, OrderWithGroups) {
  const std::string listFile = FileOrderList("*.txt\n$default\n");
  Add("z/readme", ITEM_NEW, 1);
  Add("y/b.dat", ITEM_NEW, 9);
  Add("x/b.TXT", ITEM_NEW, 3);
  Add("w/a.txt", ITEM_NEW, 3);
  Add("v/a.txt", ITEM_NEW, 2);
  Add("u/a.dat", ITEM_NEW, 4);
  Add("t/a.txt", ITEM_NEW, 2);  // equal in every key to v/a.txt: found later, so after it
  Add("s/dir", ITEM_NEW, 0, true);
  Add("old", ITEM_COPY).OldPosition = 7;
  // x/b.TXT lands among the *.txt group, so this list matches the extension without regard to
  // case. Within that group, v and t (a.txt, 2 bytes) come before w (a.txt, 3 bytes), and b.TXT
  // follows by name.
  SortForAdding(op, list, true, {listFile});
  // Text files (group 0) first; then the rest (group 1): no extension first, then by
  // extension, file name (without folders) and size.
  EXPECT_EQ(Order(), (Names{"old", "s/dir", "v/a.txt", "t/a.txt", "w/a.txt", "x/b.TXT", "z/readme", "u/a.dat",
                            "y/b.dat"}));
}

// A line's group is its index among the non-empty lines, comment lines included. $default, in any
// case, names the group for unmatched names; with no $default they get DEFAULT_FILE_GROUP. The
// first matching line wins: with "*." then "*.*", "other" takes 0 although *.* also matches it.
TEST_F(WorkListTest, FileOrderGroups) {
  struct Case {
    std::string Lines;
    std::uint32_t Text, Program, Other;
  };
  const Case cases[] = {
      {"*.txt\n$default\n*.exe\n", 0, 2, 1},
      {";*.txt\n*.txt\n$DEFAULT\n*.exe\n", 1, 3, 2},  // a comment keeps its index
      {"*.txt\n*.exe\n", 0, 1, DEFAULT_FILE_GROUP},
      {"\n  \nnotes*.*\n*.EXE\n", 0, 1, DEFAULT_FILE_GROUP},  // empty lines do not count
      {"*.\n*.*\n", 1, 1, 0},                                 // masks: no extension, any name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Lines);
    list.Reset();
    Add("docs/notes.txt");
    Add("bin/setup.exe");
    Add("other");
    // The missing list adds no UI row and does not keep the second list from being applied.
    ApplyFileOrder(op, list, {dir / "missing.lst", FileOrderList(c.Lines)});
    EXPECT_EQ(list.Items[0].Group, c.Text);
    EXPECT_EQ(list.Items[1].Group, c.Program);
    EXPECT_EQ(list.Items[2].Group, c.Other);
  }

  list.Reset();
  Add("a.txt").Group = 77;
  // With no readable list, a group already set stays as it was.
  ApplyFileOrder(op, list, {dir / "missing.lst"});
  EXPECT_EQ(list.Items[0].Group, 77u);
  EXPECT_TRUE(ui.Rows.empty());
}

// NameOffset is the length of the base prefix. "/home/u/docs" is 12 characters, giving "a.txt",
// and "/home/u" is 7, giving "docs\a.txt". PATHS_FULL drops the leading "/" and "..", keeps ".",
// and stores backslashes.
TEST_F(WorkListTest, ArchiveNames) {
  struct Case {
    std::string Name;
    std::uint16_t Offset;
    int PathMode;
    std::string Stored;
  };
  const Case cases[] = {
      {"/home/u/docs/a.txt", 12, PATHS_FULL, "home\\u\\docs\\a.txt"},
      {"/home/u/docs/a.txt", 12, PATHS_NO_BASE, "a.txt"},
      {"/home/u/docs/a.txt", 7, PATHS_NO_BASE, "docs\\a.txt"},
      {"/home/u/docs/a.txt", 7, PATHS_NONE, "a.txt"},
      {"../up/./b", 0, PATHS_FULL, "up\\.\\b"},
      {"/etc", 1, PATHS_NO_BASE, "etc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    list.Reset();
    AddFileItem& item = Add(c.Name);
    item.NameOffset = c.Offset;
    EXPECT_EQ(ArchiveNameOf(list, item, c.PathMode), c.Stored);
  }
}

}  // namespace
}  // namespace qob
