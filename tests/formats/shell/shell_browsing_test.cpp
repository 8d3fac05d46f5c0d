// Serving the list folder by folder.

#include "tests/formats/raw_qob_archive.h"
#include "tests/formats/shell/shell_fixture.h"

namespace qob::test {
namespace {

// Every entry NextFolderItem gives for the current folder, folders marked with a
// trailing "\".
std::vector<std::string> FolderItems(ArchiveShell& shell) {
  std::vector<std::string> names;
  ListItem item;
  while (shell.NextFolderItem(item)) names.push_back(item.Name + (item.IsFolder() ? "\\" : ""));
  return names;
}

using Names = std::vector<std::string>;

TEST_F(ShellTest, BrowsesTheFoldersOfTheList) {
  ArchiveShell shell(Host);
  const std::string archive = Dir.Write("a.qob", RawQobArchive({{.Name = "a\\b\\c.txt"},
                                                                {.Name = "a\\d.txt"},
                                                                {.Name = "e.txt"},
                                                                {.Name = "A\\f.txt"},
                                                                {.Name = "ab.txt"}}));
  ASSERT_EQ(shell.OpenArchive(archive, false), OPEN_DONE);

  // A folder entry comes once for every item below it; the caller drops repeats.
  EXPECT_EQ(FolderItems(shell), (Names{"a\\", "a\\", "e.txt", "A\\", "ab.txt"}));
  // The end starts the next round from the first item again.
  EXPECT_EQ(FolderItems(shell).size(), 5u);

  ASSERT_TRUE(shell.ChangeFolder("a"));
  // Folders compare without case; "ab.txt" only begins like the folder.
  EXPECT_EQ(FolderItems(shell), (Names{"a\\b\\", "a\\d.txt", "A\\f.txt"}));
  ASSERT_TRUE(shell.ChangeFolder("a\\b"));
  EXPECT_EQ(FolderItems(shell), (Names{"a\\b\\c.txt"}));

  EXPECT_TRUE(shell.ChangeFolder(".."));
  EXPECT_EQ(shell.GetFolder(), "a");
  EXPECT_TRUE(shell.ChangeFolder(".."));
  EXPECT_EQ(shell.GetFolder(), "");
  EXPECT_FALSE(shell.ChangeFolder(".."));
  EXPECT_EQ(shell.GetFolder(), "");

  ASSERT_TRUE(shell.ChangeFolder("a\\b"));
  EXPECT_TRUE(shell.ChangeFolder("\\"));
  EXPECT_EQ(shell.GetFolder(), "");
}

TEST_F(ShellTest, AFolderEntryTakesTheTimeOfTheItemBelowIt) {
  ArchiveShell shell(Host);
  ASSERT_EQ(shell.OpenArchive(
                Dir.Write("a.qob", RawQobArchive({{.Name = "dir\\f.txt"}, {.Name = "\\rooted"}})), false),
            OPEN_DONE);
  ListItem item;
  ASSERT_TRUE(shell.NextFolderItem(item));
  EXPECT_EQ(item.Name, "dir");
  EXPECT_EQ(item.Attributes, FILE_ATTR_FOLDER);
  EXPECT_EQ(item.Modified, shell.Items()[0].Modified);
  EXPECT_EQ(item.UnpackedSize, 0u);
  // A name that begins with "\" names no folder of its own.
  ASSERT_TRUE(shell.NextFolderItem(item));
  EXPECT_EQ(item.Name, "\\rooted");
  EXPECT_FALSE(item.IsFolder());
}

}  // namespace
}  // namespace qob::test
