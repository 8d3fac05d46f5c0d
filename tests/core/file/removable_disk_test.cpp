/*
 * Tests removable-disk detection against a fake sysfs tree, EraseDisk on a disk that is not
 * removable, and the refusal of the folder-removal helpers to follow links. FakeSysfs builds
 * device folders and dev/block/MAJ:MIN links under a temporary root. IsRemovableBlockDevice takes
 * that root as its first argument, so it reads the fake tree and not the machine's.
 */
#include "core/file/removable_disk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file/remove_tree.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

// A sysfs tree as the kernel lays it out: /dev/block/MAJ:MIN links to the device's
// folder, partitions live inside their disk's folder and have a "partition" file.
class FakeSysfs {
public:
  // A null removable argument writes no "removable" file at all; create_directories still makes
  // the folder in that case.
  void AddDisk(const std::string& name, const std::string& majorMinor, const char* removable) {
    std::string folder = "devices/virtual/block/" + name;
    if (removable != nullptr) root.Write(folder + "/removable", std::string(removable) + "\n");
    fs::create_directories(root / folder);
    Link(majorMinor, folder);
  }
  void AddPartition(const std::string& disk, const std::string& name, const std::string& majorMinor) {
    std::string folder = "devices/virtual/block/" + disk + "/" + name;
    root.Write(folder + "/partition", "1\n");
    // The partition's own flag is always "0", so sdb1 can only come out removable by way of its
    // disk.
    root.Write(folder + "/removable", "0\n");  // only the disk's flag counts
    Link(majorMinor, folder);
  }
  std::string Root() const { return root.Path().string(); }

private:
  void Link(const std::string& majorMinor, const std::string& folder) {
    fs::create_directories(root / "dev/block");
    // The "../../" prefix climbs from dev/block back to the root, so each link resolves inside the
    // fake tree.
    fs::create_directory_symlink("../../" + folder, root / ("dev/block/" + majorMinor));
  }
  test::TempDir root;
};

TEST(RemovableDiskTest, BlockDevicesAreJudgedByTheirDisk) {
  FakeSysfs sys;
  sys.AddDisk("sda", "8:0", "0");
  sys.AddPartition("sda", "sda1", "8:1");
  sys.AddDisk("sdb", "8:16", "1");
  sys.AddPartition("sdb", "sdb1", "8:17");
  sys.AddDisk("sr0", "11:0", nullptr);
  struct Case {
    unsigned major, minor;
    bool removable;
  } cases[] = {
      {8, 0, false}, {8, 1, false}, {8, 16, true},
      {8, 17, true}, {11, 0, true}, {0, 42, false},  // no block device behind it (tmpfs, overlay)
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRemovableBlockDevice(sys.Root(), c.major, c.minor), c.removable) << c.major << ":" << c.minor;
}

TEST(RemovableDiskTest, EraseDiskLeavesAFixedDiskAlone) {
  test::TempDir dir;
  std::string kept = dir.Write("keep.txt", "data");
  test::RecordingUi ui;
  Operation op(ui);
  // On a removable disk EraseDisk would really act, so the test cannot run there.
  if (IsRemovableDrive(kept)) GTEST_SKIP() << "the temporary folder is on a removable disk here";
  EraseDisk(op, dir / "volume.q01");
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(ui.OperationTexts.empty());
}

TEST(RemovableDiskTest, RemovingContentsNeverFollowsLinks) {
  test::TempDir outside, disk;
  std::string precious = outside.Write("precious/file.txt", "keep");
  disk.Write("a/b/c.txt", "x");
  disk.Write("top.txt", "y");
  fs::create_directory_symlink(outside / "precious", disk / "a/linked-folder");
  fs::create_symlink(precious, disk / "linked-file");
  // Taking write permission from a/b means its contents can only go if the removal first restores
  // that permission.
  fs::permissions(disk / "a/b", fs::perms::owner_read | fs::perms::owner_exec);

  EXPECT_TRUE(RemoveFolderContents(disk.Path().string()));
  EXPECT_TRUE(fs::is_empty(disk.Path()));
  // Both links were removed as entries, while their targets outside the disk are untouched.
  EXPECT_EQ(test::TempDir::Read(precious), "keep");
}

TEST(RemovableDiskTest, RemoveTreeDoesNotFollowALinkGivenAsTheFolder) {
  test::TempDir outside, dir;
  std::string precious = outside.Write("file.txt", "keep");
  fs::create_directory_symlink(outside.Path(), dir / "link");
  // Given a link as the folder, RemoveTree returns false and leaves the link's target and its
  // contents alone.
  EXPECT_FALSE(RemoveTree(dir / "link"));
  EXPECT_TRUE(fs::exists(precious));
}

}  // namespace
}  // namespace qob
