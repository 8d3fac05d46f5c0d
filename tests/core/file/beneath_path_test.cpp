/*
 * Tests OpenFolderBeneath under both BeneathWalk strategies against one small tree. A symbolic
 * link met anywhere below the destination must stop the open with ELOOP and name that link in
 * LinkMet. Missing folders are made only when the create flag is true, and a file on the way gives
 * ENOTDIR. The destination itself is resolved as given, even when it is a link or empty. The suite
 * is parameterised, so every TEST_P runs once for each walk.
 */
#include "core/file/beneath_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

// The same answers from the kernel's resolver and from the part-by-part walk.
class BeneathPathTest : public ::testing::TestWithParam<BeneathWalk> {
 protected:
  // dest/abs is an absolute link out of dest, dest/rel is a relative link that stays inside it,
  // and dest/real/up climbs out through "../..". "elsewhere" is left empty so a later check can
  // show that nothing was created through a link.
  BeneathPathTest() {
    fs::create_directories(dir / "dest/real/inner");
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "dest/abs");
    fs::create_directory_symlink("real", dir / "dest/rel");
    fs::create_directory_symlink("../../elsewhere", dir / "dest/real/up");
  }

  test::TempDir dir;
};

TEST_P(BeneathPathTest, LinksOnTheWayAreNeverFollowed) {
  struct Case {
    const char* Relative;
    const char* LinkMet;  // beneath "dest"; empty when the folder is reached
  };
  // "rel" points inside dest and is still refused: the rule concerns links, not where they lead.
  // "abs/new" shows the refusal comes before anything missing beyond the link is created.
  const Case cases[] = {
      {"real/inner", ""},   {"abs", "abs"},           {"abs/new", "abs"},
      {"rel/inner", "rel"}, {"real/up/x", "real/up"}, {"real/new/deeper", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Relative);
    const std::string destination = dir / "dest";
    BeneathFolder folder = OpenFolderBeneath(destination, c.Relative, true, GetParam());
    // Equal inode numbers from fstat on the descriptor and stat on the path prove that the
    // descriptor is that very folder.
    if (*c.LinkMet == '\0') {
      ASSERT_GE(folder.Descriptor.Get(), 0);
      struct stat reached, expected;
      ASSERT_EQ(fstat(folder.Descriptor.Get(), &reached), 0);
      ASSERT_EQ(stat((destination + "/" + c.Relative).c_str(), &expected), 0);
      EXPECT_EQ(reached.st_ino, expected.st_ino);
    } else {
      EXPECT_LT(folder.Descriptor.Get(), 0);
      EXPECT_EQ(folder.Error, ELOOP);
      // LinkMet is the destination joined with Relative up to and including the link, so
      // "real/up/x" yields dest + "/real/up".
      EXPECT_EQ(folder.LinkMet, destination + "/" + c.LinkMet);
    }
  }
  // Nothing was made through a link.
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  // This folder comes from the last case, so one call made two missing levels.
  EXPECT_TRUE(fs::is_directory(dir / "dest/real/new/deeper"));
}

// Here the destination itself does not exist yet, so with the create flag true it is made together
// with a/b.
TEST_P(BeneathPathTest, MissingFoldersAreMadeOnlyWhenAsked) {
  const std::string destination = dir / "new/dest";
  BeneathFolder missing = OpenFolderBeneath(destination, "a/b", false, GetParam());
  EXPECT_LT(missing.Descriptor.Get(), 0);
  EXPECT_EQ(missing.Error, ENOENT);
  EXPECT_TRUE(missing.LinkMet.empty());

  BeneathFolder made = OpenFolderBeneath(destination, "a/b", true, GetParam());
  EXPECT_GE(made.Descriptor.Get(), 0);
  EXPECT_TRUE(fs::is_directory(destination + "/a/b"));
}

TEST_P(BeneathPathTest, AFileOnTheWayIsNoFolder) {
  dir.Write("dest/file", "x");
  BeneathFolder folder = OpenFolderBeneath(dir / "dest", "file/x", true, GetParam());
  EXPECT_LT(folder.Descriptor.Get(), 0);
  EXPECT_EQ(folder.Error, ENOTDIR);
  EXPECT_TRUE(folder.LinkMet.empty());
}

// The destination is the user's own choice: a link naming it is followed, and an empty
// one is the current folder.
TEST_P(BeneathPathTest, TheDestinationItselfIsTakenAsNamed) {
  fs::create_directory_symlink(dir / "dest", dir / "chosen");
  BeneathFolder throughLink = OpenFolderBeneath(dir / "chosen", "real", false, GetParam());
  EXPECT_GE(throughLink.Descriptor.Get(), 0);

  const fs::path previous = fs::current_path();
  fs::current_path(dir / "dest");
  // With an empty destination, LinkMet has no leading separator and is just the relative part.
  BeneathFolder current = OpenFolderBeneath("", "real/inner", false, GetParam());
  BeneathFolder link = OpenFolderBeneath("", "abs", false, GetParam());
  // The working folder is process-wide, so it is restored before any check can end the test.
  fs::current_path(previous);
  EXPECT_GE(current.Descriptor.Get(), 0);
  EXPECT_EQ(link.LinkMet, "abs");
}

INSTANTIATE_TEST_SUITE_P(Walks, BeneathPathTest,
                         ::testing::Values(BeneathWalk::Best, BeneathWalk::PartByPart));

}  // namespace
}  // namespace qob
