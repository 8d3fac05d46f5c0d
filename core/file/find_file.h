#pragma once
// Enumerates the entries of a folder that match a mask, or looks up one name. Entries
// describe what a symbolic link points to, so that a link to a file is taken as the
// file; IsSymlink tells scanners not to descend into a linked folder (no loops). Asked
// to keep links, the search describes each link itself instead: a file whose contents
// are the link's target text.

#include <dirent.h>

#include <cstdint>
#include <string>

#include "core/file/dos_time.h"

namespace qob {

struct FindData {
  std::string Name;            // the folder part of the mask followed by the entry's name
  std::int64_t Size = 0;       // 0 for folders
  std::uint32_t FileAttr = 0;  // Windows attribute bits (file_attributes.h)
  std::uint32_t Mode = 0;      // st_mode: the type and permission bits
  DosTime FileTime = 0;        // modification time, local
  bool IsDir = false;
  // The entry is a symbolic link. The other fields describe its target, or the link
  // itself when the target does not exist or links are kept (then Size is the length of
  // the target text, Mode is S_IFLNK with the link's bits and FILE_ATTR_ARCHIVE is set:
  // the link has contents to archive).
  bool IsSymlink = false;
};

class FindFile {
 public:
  FindFile() = default;
  ~FindFile();
  FindFile(const FindFile&) = delete;
  FindFile& operator=(const FindFile&) = delete;

  // "folder/name-mask": the name part is matched as file masks are (MatchMask: * and ?,
  // with case); no folder part means the current folder. A search in progress ends.
  void SetMask(const std::string& mask);

  // Whether symbolic links are described as themselves rather than as their targets.
  void SetKeepLinks(bool keep) { KeepLinks = keep; }

  // The next matching entry; false at the end, for an empty mask or a folder that
  // cannot be read. "." and ".." are never returned.
  bool Next(FindData& data);

  // Looks up one name; false when it does not exist or has * or ? in it (a mask is
  // never taken for a name).
  static bool FindOne(const std::string& name, FindData& data, bool keepLinks = false);

 private:
  void CloseSearch();

  std::string Mask;
  std::string FolderPart;  // with its final "/", or empty
  std::string NamePattern;
  bool FirstCall = false;
  bool KeepLinks = false;
  DIR* Search = nullptr;
};

}  // namespace qob
