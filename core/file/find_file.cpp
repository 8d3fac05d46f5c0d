/*
 * Implements folder searches over opendir and readdir: SetMask splits the mask into folder and
 * name pattern, Next opens the folder on its first call and returns matching entries one at a
 * time, and FillEntry turns each into FindData with fstatat relative to the open folder. The
 * folder stream is closed at the end of a search, on a new mask and by the destructor. FindOne
 * fills one name relative to the current folder.
 */
#include "core/file/find_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "core/file/file_attributes.h"
#include "core/text/masks.h"

namespace qob {

namespace {

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Fills data for the entry at entryPath, relative to the folder open as
// folderDescriptor (AT_FDCWD: the path alone). False when even the entry itself cannot
// be examined (it vanished).
bool FillEntry(int folderDescriptor, const std::string& entryPath, const std::string& shownName,
               bool keepLinks, FindData& data) {
  struct stat st;
  // The link itself is examined first, so IsSymlink is known whatever the target is.
  if (fstatat(folderDescriptor, entryPath.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  data.IsSymlink = S_ISLNK(st.st_mode);
  if (data.IsSymlink && !keepLinks) {
    struct stat target;
    // A dangling link's target cannot be examined; the link's own data is kept.
    if (fstatat(folderDescriptor, entryPath.c_str(), &target, 0) == 0) st = target;
  }
  data.Name = shownName;
  data.Mode = static_cast<std::uint32_t>(st.st_mode);
  // Hidden is decided by the last part of entryPath.
  data.FileAttr = AttributesFromStat(st, entryPath);
  // A kept link is archived as itself, its target text being its contents.
  if (data.IsSymlink && keepLinks) data.FileAttr |= FILE_ATTR_ARCHIVE;
  data.IsDir = S_ISDIR(st.st_mode);
  data.Size = data.IsDir ? 0 : static_cast<std::int64_t>(st.st_size);
  data.FileTime = ToDosTime(st.st_mtime);
  return true;
}

}  // namespace

FindFile::~FindFile() {
  CloseSearch();
}

void FindFile::CloseSearch() {
  if (Search != nullptr) {
    closedir(Search);
    Search = nullptr;
  }
}

void FindFile::SetMask(const std::string& mask) {
  CloseSearch();
  Mask = mask;
  std::size_t slash = mask.rfind('/');
  FolderPart = slash == std::string::npos ? std::string() : mask.substr(0, slash + 1);
  NamePattern = slash == std::string::npos ? mask : mask.substr(slash + 1);
  FirstCall = true;
}

bool FindFile::Next(FindData& data) {
  if (Mask.empty()) return false;
  if (FirstCall) {
    FirstCall = false;
    CloseSearch();
    // The folder is resolved against the current folder at the first Next, not at SetMask.
    Search = opendir(FolderPart.empty() ? "." : FolderPart.c_str());
  }
  if (Search == nullptr) return false;
  while (dirent* entry = readdir(Search)) {
    if (IsDotEntry(entry->d_name) || !MatchMask(NamePattern, entry->d_name)) continue;
    std::string name = entry->d_name;
    // An entry that vanished after readdir is skipped and the search goes on.
    if (FillEntry(dirfd(Search), name, FolderPart + name, KeepLinks, data)) return true;
  }
  // With Search null and FirstCall false, every later Next returns false until SetMask.
  CloseSearch();
  return false;
}

bool FindFile::FindOne(const std::string& name, FindData& data, bool keepLinks) {
  // A name with * or ? is refused before any lookup.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;
  return FillEntry(AT_FDCWD, name, name, keepLinks, data);
}

}  // namespace qob
