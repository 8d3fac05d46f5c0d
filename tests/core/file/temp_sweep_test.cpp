/*
 * Checks which entries of the temp folder SweepStaleTempEntries removes, by pointing $TMPDIR at a
 * test folder filled with old and fresh entries whose names do or do not start with "Qob". The
 * fixture backdates entries past STALE_TEMP_AGE_SECONDS, and each test runs one sweep, at start-up
 * (true) or at the end (false), then lists what is left.
 */
#include "core/file/temp_sweep.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

// Points $TMPDIR at a test folder for the sweep, and back when the test ends.
class TempFolderOverride {
public:
  explicit TempFolderOverride(const fs::path& folder) {
    // Previous stays empty when TMPDIR was unset, so the destructor unsets it instead of setting
    // it to an empty string.
    if (const char* old = std::getenv("TMPDIR")) Previous = old;
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TempFolderOverride() {
    if (Previous)
      setenv("TMPDIR", Previous->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

private:
  std::optional<std::string> Previous;
};

void MakeOld(const std::string& path) {
  // One minute past the stale age, so a sweep that starts a little later still sees the entry as
  // old.
  std::time_t longAgo = std::time(nullptr) - STALE_TEMP_AGE_SECONDS - 60;
  struct timespec times[2] = {{longAgo, 0}, {longAgo, 0}};
  // AT_SYMLINK_NOFOLLOW backdates a link itself, not its target; an ASSERT failure here returns
  // only from this helper, not from the caller.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

class TempSweepTest : public ::testing::Test {
protected:
  TempSweepTest() {
    outside.Write("target/precious.txt", "keep");
    tmp.Write("QobDirOld1/view.txt", "old");
    // Backdated after its file is written, since writing into a folder updates the folder's own
    // time.
    MakeOld(tmp / "QobDirOld1");
    tmp.Write("QobDirNew1/view.txt", "fresh");
    fs::create_directory(tmp / "QobDrpEmpty");  // fresh but empty
    MakeOld(tmp.Write("QobLstOld1", "old file"));
    tmp.Write("QobCmtNew1", "fresh file");
    MakeOld(tmp.Write("other-program/file", "x"));
    MakeOld(tmp / "other-program");
    // Old, but the lower case "qob" does not match, so it stays after both sweeps.
    MakeOld(tmp.Write("qobLower", "case matters"));
    // An old link to a folder outside the temp folder: the sweep may remove the link but must
    // leave precious.txt in place.
    fs::create_directory_symlink(outside / "target", tmp / "QobLinkOld");
    MakeOld(tmp / "QobLinkOld");
  }

  std::vector<std::string> Remaining() const {
    std::vector<std::string> names;
    // directory_iterator lists entries in no set order, hence the sort.
    for (const auto& entry : fs::directory_iterator(tmp.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir outside, tmp;
  std::atomic<bool> keepRunning{true};
};

TEST_F(TempSweepTest, StartUpSweepRemovesOldFoldersWithTheirContents) {
  {
    TempFolderOverride override(tmp.Path());
    SweepStaleTempEntries(true, keepRunning);
  }
  EXPECT_EQ(Remaining(), (std::vector<std::string>{"QobCmtNew1", "QobDirNew1", "other-program", "qobLower"}));
  EXPECT_EQ(test::TempDir::Read(outside / "target/precious.txt"), "keep");
}

TEST_F(TempSweepTest, SweepAtTheEndKeepsFoldersThatStillHaveFiles) {
  {
    TempFolderOverride override(tmp.Path());
    SweepStaleTempEntries(false, keepRunning);
  }
  EXPECT_EQ(Remaining(), (std::vector<std::string>{"QobCmtNew1", "QobDirNew1", "QobDirOld1", "other-program",
                                                   "qobLower"}));
}

TEST_F(TempSweepTest, EntriesOfOtherUsersAreLeftAlone) {
  std::string foreign = tmp.Write("QobDirForeign/file.txt", "theirs");
  if (chown(foreign.c_str(), 4242, 4242) != 0 || chown((tmp / "QobDirForeign").c_str(), 4242, 4242) != 0)
    GTEST_SKIP() << "giving a file to another user needs root";
  MakeOld(tmp / "QobDirForeign");
  {
    TempFolderOverride override(tmp.Path());
    SweepStaleTempEntries(true, keepRunning);
  }
  EXPECT_EQ(test::TempDir::Read(foreign), "theirs");
}

TEST_F(TempSweepTest, StopsWhenAskedTo) {
  keepRunning = false;
  {
    TempFolderOverride override(tmp.Path());
    SweepStaleTempEntries(true, keepRunning);
  }
  EXPECT_TRUE(fs::exists(tmp / "QobDirOld1"));
  EXPECT_TRUE(fs::exists(tmp / "QobDrpEmpty"));
}

}  // namespace
}  // namespace qob
