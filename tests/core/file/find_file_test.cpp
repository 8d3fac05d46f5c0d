/*
 * Tests FindFile, which walks the entries matching a mask of the form folder plus name pattern one
 * at a time through Next, and its static FindOne, which looks up a single exact name. Each result
 * carries the full name (the mask's folder prefix plus the entry name), the size, folder and link
 * flags, and attribute bits. FindAll gathers results into a sorted map that rejects duplicates,
 * and Names flattens that map into the sorted list of names the tests compare against.
 */
#include "core/file/find_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/file/file_attributes.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

std::map<std::string, FindData> FindAll(const std::string& mask) {
  std::map<std::string, FindData> found;
  FindFile find;
  find.SetMask(mask);
  FindData data;
  // Keys in the map are sorted, so the comparisons do not depend on the order the folder is read
  // in; a false second from emplace means an entry came twice.
  while (find.Next(data)) {
    EXPECT_TRUE(found.emplace(data.Name, data).second) << "twice: " << data.Name;
  }
  return found;
}

std::vector<std::string> Names(const std::map<std::string, FindData>& found) {
  std::vector<std::string> names;
  for (const auto& [name, data] : found) names.push_back(name);
  return names;
}

TEST(FindFileTest, ListsEveryEntryWithTheMasksFolderButNeverDotEntries) {
  test::TempDir dir;
  dir.Write("a.txt", "12345");
  dir.Write("sub/inner.txt", "");
  dir.Write(".hidden", "");
  std::string folder = dir.Path().string() + "/";
  auto found = FindAll(folder + "*");
  // "." and ".." are never listed, while a dot-named file is listed and marked hidden.
  EXPECT_EQ(Names(found), (std::vector<std::string>{folder + ".hidden", folder + "a.txt", folder + "sub"}));
  const FindData& file = found[folder + "a.txt"];
  EXPECT_EQ(file.Size, 5);
  EXPECT_FALSE(file.IsDir);
  EXPECT_EQ(file.FileAttr, FILE_ATTR_ARCHIVE);
  const FindData& sub = found[folder + "sub"];
  EXPECT_TRUE(sub.IsDir);
  // A folder reports size 0 whatever it contains.
  EXPECT_EQ(sub.Size, 0);
  EXPECT_EQ(sub.FileAttr & FILE_ATTR_FOLDER, FILE_ATTR_FOLDER);
  EXPECT_EQ(found[folder + ".hidden"].FileAttr & FILE_ATTR_HIDDEN, FILE_ATTR_HIDDEN);
}

TEST(FindFileTest, NamePartOfTheMaskSelects) {
  test::TempDir dir;
  for (const char* name : {"notes.txt", "README", "b.TXT", "c.txt.bak"}) dir.Write(name, "");
  std::string folder = dir.Path().string() + "/";
  struct Case {
    const char* mask;
    std::vector<std::string> names;
  } cases[] = {
      // Case counts, as it does for the names themselves.
      {"*.txt", {"notes.txt"}},
      {"*.*", {"README", "b.TXT", "c.txt.bak", "notes.txt"}},
      {"?.TXT", {"b.TXT"}},
      {"readme", {}},
      {"README", {"README"}},
      {"*.zip", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expected;
    for (const std::string& name : c.names) expected.push_back(folder + name);
    EXPECT_EQ(Names(FindAll(folder + c.mask)), expected) << c.mask;
  }
}

TEST(FindFileTest, MaskWithoutFolderSearchesTheCurrentFolder) {
  test::TempDir dir;
  dir.Write("here.txt", "");
  fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  auto found = FindAll("*.txt");
  fs::current_path(previous);
  // Without a folder in the mask, names come back bare, with no prefix.
  EXPECT_EQ(Names(found), std::vector<std::string>{"here.txt"});
}

TEST(FindFileTest, EmptyMaskAndMissingFolderFindNothing) {
  // An empty mask and a missing folder both simply yield nothing.
  EXPECT_TRUE(FindAll("").empty());
  EXPECT_TRUE(FindAll("/no/such/folder/*").empty());
}

TEST(FindFileTest, FindOneLooksUpNamesButNeverMasks) {
  test::TempDir dir;
  std::string name = dir.Write("a.txt", "abc");
  FindData data;
  EXPECT_TRUE(FindFile::FindOne(name, data));
  EXPECT_EQ(data.Name, name);
  EXPECT_EQ(data.Size, 3);
  // Wildcards are not expanded, and no file carries these literal names, so each lookup fails.
  for (const char* mask : {"?.txt", "*.txt", "a.tx?"})
    EXPECT_FALSE(FindFile::FindOne(dir / mask, data)) << mask;
  EXPECT_FALSE(FindFile::FindOne(dir / "b.txt", data));
}

TEST(FindFileTest, SymbolicLinksDescribeTheirTargetAndAreMarked) {
  test::TempDir dir;
  dir.Write("target/file.txt", "1234");
  fs::create_directory_symlink(dir / "target", dir / "loop");
  fs::create_symlink(dir / "target/file.txt", dir / "link.txt");
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  std::string folder = dir.Path().string() + "/";
  auto found = FindAll(folder + "*");
  // All four entries are listed, including the dangling link.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_TRUE(found[folder + "loop"].IsDir);
  EXPECT_TRUE(found[folder + "loop"].IsSymlink);
  EXPECT_FALSE(found[folder + "link.txt"].IsDir);
  EXPECT_TRUE(found[folder + "link.txt"].IsSymlink);
  // Links are followed for the folder flag and the size, so link.txt reports its target's 4 bytes,
  // but IsSymlink still marks them as links.
  EXPECT_EQ(found[folder + "link.txt"].Size, 4);
  EXPECT_TRUE(found[folder + "dangling"].IsSymlink);
  EXPECT_FALSE(found[folder + "target"].IsSymlink);
}

}  // namespace
}  // namespace qob
