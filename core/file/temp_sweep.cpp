#include "core/file/temp_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "core/file/remove_tree.h"

namespace qob {

namespace {

constexpr const char* TEMP_ENTRY_PREFIX = "Qob";

}  // namespace

std::string SystemTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

void SweepStaleTempEntries(bool startupMode, const std::atomic<bool>& keepRunning) {
  std::string folder = SystemTempFolder();
  DIR* search = opendir(folder.c_str());
  if (search == nullptr) return;
  int folderDescriptor = dirfd(search);
  uid_t user = geteuid();
  std::time_t now = std::time(nullptr);
  while (keepRunning) {
    dirent* entry = readdir(search);
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    if (name.rfind(TEMP_ENTRY_PREFIX, 0) != 0) continue;
    struct stat st;
    // Without following links: a "Qob..." link is removed as a link, never its target.
    if (fstatat(folderDescriptor, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != user) continue;
    bool old = now - st.st_mtime > STALE_TEMP_AGE_SECONDS;
    if (S_ISDIR(st.st_mode)) {
      if (unlinkat(folderDescriptor, name.c_str(), AT_REMOVEDIR) == 0) continue;  // it was empty
      if (old && startupMode) RemoveTree(folder + "/" + name);
    } else if (old) {
      unlinkat(folderDescriptor, name.c_str(), 0);
    }
  }
  closedir(search);
}

}  // namespace qob
