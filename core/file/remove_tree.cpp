#include "core/file/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace qob {

namespace {

// Removes the entries of the folder open as descriptor, which this call takes over.
// Entries are examined with lstat semantics and opened with O_NOFOLLOW, so a link that
// is swapped in while the walk runs is not followed either.
bool RemoveContentsAt(int descriptor, dev_t device) {
  DIR* folder = fdopendir(descriptor);
  if (folder == nullptr) {
    close(descriptor);
    return false;
  }
  bool complete = true;
  while (dirent* entry = readdir(folder)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    struct stat st;
    if (fstatat(descriptor, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      complete = false;
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      if (unlinkat(descriptor, name, 0) != 0) complete = false;
      continue;
    }
    if (st.st_dev != device) {  // another file system is mounted here
      complete = false;
      continue;
    }
    // A folder without permissions for its owner cannot be emptied: give them back,
    // as read-only attributes are cleared before a delete.
    if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmodat(descriptor, name, (st.st_mode & 07777) | S_IRWXU, 0);
    int child = openat(descriptor, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0 || !RemoveContentsAt(child, device) || unlinkat(descriptor, name, AT_REMOVEDIR) != 0)
      complete = false;
  }
  closedir(folder);
  return complete;
}

}  // namespace

bool RemoveFolderContents(const std::string& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat st;
  if (fstat(descriptor, &st) != 0) {
    close(descriptor);
    return false;
  }
  return RemoveContentsAt(descriptor, st.st_dev);
}

bool RemoveTree(const std::string& folder) {
  int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct stat st;
  if (fstat(descriptor, &st) != 0) {
    close(descriptor);
    return false;
  }
  bool complete = RemoveContentsAt(descriptor, st.st_dev);
  return rmdir(folder.c_str()) == 0 && complete;
}

}  // namespace qob
