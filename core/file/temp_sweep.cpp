#include "core/file/temp_sweep.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "core/file/file_system.h"
#include "core/file/remove_tree.h"

namespace qob {

namespace {

constexpr const char* TEMP_ENTRY_PREFIX = "Qob";
constexpr std::size_t WORK_FILE_RANDOM_PART = 6;  // the X's of the template
// mkostemp finds a free name at once; another attempt is needed only when a sweep took
// the file between its creation and its lock.
constexpr int WORK_FILE_ATTEMPTS = 16;

std::string_view WorkFilePrefix() {
  const std::string_view pattern(WORK_FILE_TEMPLATE);
  return pattern.substr(0, pattern.size() - WORK_FILE_RANDOM_PART);
}

bool IsWorkFileName(std::string_view name) {
  const std::string_view prefix = WorkFilePrefix();
  if (name.size() != prefix.size() + WORK_FILE_RANDOM_PART || name.substr(0, prefix.size()) != prefix)
    return false;
  for (char c : name.substr(prefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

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

int CreateLockedWorkFile(std::string& name) {
  const std::string pattern = name;
  for (int attempt = 0; attempt < WORK_FILE_ATTEMPTS; ++attempt) {
    name = pattern;
    const int descriptor = mkostemp(name.data(), O_CLOEXEC);
    if (descriptor < 0) return -1;
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
      // A file system without locks: the work file lives unguarded, as it always did.
      if (errno == ENOLCK || errno == EOPNOTSUPP) return descriptor;
      ::close(descriptor);  // a sweep holds it and removes it
      continue;
    }
    // A sweep may have removed the file between mkostemp and the lock: the file is ours
    // only while the name still stands for it.
    struct stat locked;
    struct stat named;
    if (fstat(descriptor, &locked) == 0 && lstat(name.c_str(), &named) == 0 &&
        FileIdentity::Of(locked) == FileIdentity::Of(named))
      return descriptor;
    ::close(descriptor);
  }
  errno = EEXIST;
  return -1;
}

std::vector<std::string> SweepLeftoverWorkFiles(const std::string& folder) {
  std::vector<std::string> removed;
  DIR* search = opendir(folder.empty() ? "." : folder.c_str());
  if (search == nullptr) return removed;
  const int folderDescriptor = dirfd(search);
  const uid_t user = geteuid();
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  while (dirent* entry = readdir(search)) {
    const std::string name = entry->d_name;
    if (!IsWorkFileName(name)) continue;
    // O_NONBLOCK: a named pipe of that name must not hold the sweep; it is no work file.
    const int descriptor =
        openat(folderDescriptor, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) continue;
    struct stat held;
    struct stat named;
    // The lock of a live run's work file is taken: its run may still finish it.
    if (fstat(descriptor, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == user &&
        flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
        fstatat(folderDescriptor, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        FileIdentity::Of(held) == FileIdentity::Of(named) &&
        unlinkat(folderDescriptor, name.c_str(), 0) == 0) {
      removed.push_back(prefix + name);
    }
    ::close(descriptor);
  }
  closedir(search);
  return removed;
}

}  // namespace qob
