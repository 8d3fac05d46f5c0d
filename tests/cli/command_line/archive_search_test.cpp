/*
 * Tests SearchArchives, which turns one typed name into a list of archive paths. It takes a depth
 * value and a recognizer callback that decides, file by file, what is an archive, and it may take
 * a third callback that sees each path and can stop the search. The fixture builds decoys around
 * the real archives: a .qob file that fails recognition, archive contents under a .txt name, an
 * upper-case extension, a folder named like an archive, and a link that loops back to the top.
 */
#include "cli/command_line/archive_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

// Files whose contents are "QOB" are archives.
bool FakeRecognizer(const std::string& path) {
  // Only the contents decide, so broken.qob is refused although its name matches.
  return test::TempDir::Read(path) == "QOB";
}

// Keeps the result order, so the comparisons below also check that the paths come out sorted.
std::vector<std::string> Paths(const ArchiveSearchResult& result) {
  std::vector<std::string> paths;
  for (const ArchiveEntry& entry : result.Archives) paths.push_back(entry.Path);
  return paths;
}

class ArchiveSearchTest : public testing::Test {
 protected:
  void SetUp() override {
    Dir.Write("b.qob", "QOB");
    Dir.Write("a.qob", "QOB");
    Dir.Write("broken.qob", "not an archive");
    Dir.Write("archive.txt", "QOB");
    Dir.Write("sub/deep.qob", "QOB");
    Dir.Write("sub/deeper/deepest.QOB", "QOB");
    std::filesystem::create_directories(Dir.Path() / "folder.qob");
    // A link back to the top: following it would never end.
    std::filesystem::create_directory_symlink(Dir.Path(), Dir.Path() / "sub/loop");
  }

  test::TempDir Dir;
};

TEST_F(ArchiveSearchTest, ANameWithoutWildcardsIsItselfWhenItIsAnArchive) {
  // Without wildcards only the named file is checked. A failed recognition or an absent file gives
  // an empty list, even with a depth of 1.
  EXPECT_EQ(Paths(SearchArchives(Dir / "a.qob", 0, FakeRecognizer)), std::vector<std::string>{Dir / "a.qob"});
  EXPECT_TRUE(SearchArchives(Dir / "broken.qob", 0, FakeRecognizer).Archives.empty());
  EXPECT_TRUE(SearchArchives(Dir / "missing.qob", 1, FakeRecognizer).Archives.empty());
}

TEST_F(ArchiveSearchTest, AWildcardNameFindsTheMatchingArchivesOfItsFolderAndBelow) {
  // a.qob comes before b.qob although b.qob was written first, and the folder folder.qob is left
  // out although it matches "*.qob".
  EXPECT_EQ(Paths(SearchArchives(Dir / "*.qob", 0, FakeRecognizer)),
            (std::vector<std::string>{Dir / "a.qob", Dir / "b.qob"}));
  // Case counts in the name typed, as in the names of Linux files: not "deepest.QOB".
  const std::vector<std::string> recursive = {Dir / "a.qob", Dir / "b.qob", Dir / "sub/deep.qob"};
  // With depth 1 or 2 the search reaches sub/deep.qob, and both give the same list, so the loop
  // link does not produce repeated entries.
  EXPECT_EQ(Paths(SearchArchives(Dir / "*.qob", 1, FakeRecognizer)), recursive);
  EXPECT_EQ(Paths(SearchArchives(Dir / "*.qob", 2, FakeRecognizer)), recursive);
  // "?" stands for exactly one character, which keeps out broken.qob and archive.txt.
  EXPECT_EQ(Paths(SearchArchives(Dir / "?.qob", 0, FakeRecognizer)),
            (std::vector<std::string>{Dir / "a.qob", Dir / "b.qob"}));
}

TEST_F(ArchiveSearchTest, AUserBreakLeavesNoArchives) {
  std::vector<std::string> shown;
  // The callback returns true after the first and second paths and false after the third, which
  // stops the search. Stopped is then set and the archives found so far are dropped, not returned.
  const ArchiveSearchResult result =
      SearchArchives(Dir / "*.qob", 1, FakeRecognizer, [&](const std::string& path) {
        shown.push_back(path);
        return shown.size() < 3;
      });
  EXPECT_TRUE(result.Stopped);
  EXPECT_TRUE(result.Archives.empty());
  EXPECT_EQ(shown.size(), 3u);
}

}  // namespace
}  // namespace qob
