/*
 * Tells whether a path lies on a removable block device by reading Linux sysfs, and erases the
 * contents of such a disk's mount. The path, or its folder when it does not exist yet, is examined
 * with stat; its device numbers lead into /sys/dev/block, where a partition is traced to its whole
 * disk. EraseDisk acts only when the device is removable, holds neither / nor $HOME, and its mount
 * root, found by climbing while the device stays the same, is not "/".
 */
#include "core/file/removable_disk.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/file/remove_tree.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path itself, or its folder when the path is a name still to be created.
bool ExistingPlace(const std::string& path, std::string& place, struct stat& st) {
  place = path.empty() ? "." : path;
  if (stat(place.c_str(), &st) == 0) return true;
  place = FolderOf(place);
  return stat(place.c_str(), &st) == 0;
}

bool SameDevice(const char* path, dev_t device) {
  struct stat st;
  // An unset or empty HOME never matches, so it blocks nothing.
  return path != nullptr && *path != '\0' && stat(path, &st) == 0 && st.st_dev == device;
}

// The top folder of the mount that holds folder: the last one going up that is still
// on the same device.
std::string MountRoot(const std::string& folder, dev_t device) {
  std::error_code error;
  // canonical resolves links and "..", so the climb follows real folders.
  std::filesystem::path current = std::filesystem::canonical(folder, error);
  if (error) return std::string();
  // "/" has no relative part, so the climb ends there at the latest.
  while (current.has_relative_path()) {
    std::filesystem::path parent = current.parent_path();
    // A parent on another device means current is the mount's top folder.
    if (!SameDevice(parent.c_str(), device)) break;
    current = parent;
  }
  return current.string();
}

}  // namespace

bool IsRemovableBlockDevice(const std::string& sysfsRoot, unsigned major, unsigned minor) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The "major:minor" entry is a link to the device's own folder, which canonical resolves.
  fs::path device = fs::canonical(
      fs::path(sysfsRoot) / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor)), error);
  if (error) return false;
  // A partition's folder holds a "partition" file and sits inside its disk's folder, which holds
  // the "removable" flag.
  if (fs::exists(device / "partition", error)) device = device.parent_path();
  if (device.filename().string().rfind("sr", 0) == 0) return true;  // optical drives
  std::ifstream removable(device / "removable");
  char flag = '0';
  // A missing or unreadable flag file reads as not removable.
  return removable.get(flag) && flag == '1';
}

bool IsRemovableDrive(const std::string& path) {
  std::string place;
  struct stat st;
  if (!ExistingPlace(path, place, st)) return false;
  return IsRemovableBlockDevice("/sys", major(st.st_dev), minor(st.st_dev));
}

void EraseDisk(Operation& op, const std::string& path) {
  std::string place;
  struct stat st;
  if (!ExistingPlace(path, place, st)) return;
  if (!IsRemovableBlockDevice("/sys", major(st.st_dev), minor(st.st_dev))) return;
  if (SameDevice("/", st.st_dev) || SameDevice(std::getenv("HOME"), st.st_dev)) return;
  std::string root = MountRoot(S_ISDIR(st.st_mode) ? place : FolderOf(place), st.st_dev);
  // An empty root means the folder could not be resolved; both it and "/" end the erase here.
  if (root.empty() || root == "/") return;
  op.Ui().ShowOperationText(Text(TXT_ERASING_DISK, {root}));
  RemoveFolderContents(root);
}

}  // namespace qob
