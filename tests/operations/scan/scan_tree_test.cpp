#include "operations/scan/scan_tree.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Every entry of a walk of the test folder, relative to it; leaving returns end in " <".
Names Walk(ScanTree& tree, const test::TempDir& dir) {
  tree.SetMask(dir.Path().string(), "*.*");
  const std::string root = dir.Path().string() + "/";
  Names names;
  FindData entry;
  std::string fullName;
  while (tree.Next(entry, fullName)) {
    EXPECT_EQ(fullName.rfind(root, 0), 0u) << fullName;
    EXPECT_EQ(entry.Name, fullName);
    EXPECT_EQ(entry.IsDir, fullName.ends_with("a") || fullName.ends_with("b") || fullName.ends_with("loop"));
    names.push_back(fullName.substr(root.size()) + (tree.LeavingFolder() ? " <" : ""));
  }
  EXPECT_FALSE(tree.Next(entry, fullName));
  return names;
}

TEST(ScanTreeTest, FilesBeforeFoldersAndEachFolderEnteredAndLeft) {
  test::TempDir dir;
  dir.Write("a/x.txt", "");
  dir.Write("top.txt", "");
  fs::create_directories(dir / "a/b");
  fs::create_directory_symlink(dir.Path(), dir / "a/b/loop");  // returned, never entered

  struct Case {
    bool ReturnFolders, Recurse;
    Names Expected;
  };
  const Case cases[] = {
      {true, true, {"top.txt", "a", "a/x.txt", "a/b", "a/b/loop", "a/b <", "a <"}},
      {false, true, {"top.txt", "a", "a/x.txt", "a/b", "a/b/loop"}},
      {true, false, {"top.txt", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "return folders " << c.ReturnFolders << ", recurse " << c.Recurse);
    ScanTree tree(c.ReturnFolders, c.Recurse);
    EXPECT_EQ(Walk(tree, dir), c.Expected);
    EXPECT_FALSE(tree.DepthLimitReached());
  }
}

TEST(ScanTreeTest, FoldersDeeperThanTheLimitAreNotEntered) {
  test::TempDir dir;
  std::string deepest;
  for (std::size_t level = 0; level < ScanTree::MAX_LEVELS + 2; ++level) deepest += "d/";
  fs::create_directories(dir / deepest);

  ScanTree tree(false, true);
  tree.SetMask(dir.Path().string(), "*.*");
  std::size_t returned = 0;
  std::size_t deepestReturned = 0;
  FindData entry;
  std::string fullName;
  while (tree.Next(entry, fullName)) {
    ++returned;
    deepestReturned = std::max(deepestReturned, fullName.size() - dir.Path().string().size());
  }
  // The test folder is the first level: the folders down to the limit's depth are
  // returned, the deepest of them is not entered and nothing below it is seen.
  EXPECT_EQ(returned, ScanTree::MAX_LEVELS);
  EXPECT_EQ(deepestReturned, 2 * ScanTree::MAX_LEVELS);
  EXPECT_TRUE(tree.DepthLimitReached());
}

}  // namespace
}  // namespace qob
