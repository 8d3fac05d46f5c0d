#pragma once
// The window program's folder walker: returns the files and folders under a folder one
// at a time, each folder's files before its sub-folders, so that archive searches,
// group operations, the viewer and the compression estimate can stop or report between
// entries. Symbolic links to folders are returned but never entered (no loops).

#include <cstddef>
#include <string>
#include <vector>

#include "core/file/find_file.h"

namespace qob {

class ScanTree {
 public:
  // The deepest nesting walked: folders at this depth are returned but not entered.
  static constexpr std::size_t MAX_LEVELS = 512;

  // recurse: enter sub-folders. returnFolders: return each entered folder a second
  // time when its walk ends (LeavingFolder() is then true).
  ScanTree(bool returnFolders, bool recurse);

  // Starts a walk of folder (empty: the current folder) for names matching mask; the
  // window program passes "*.*". The mask selects the folders entered as well.
  void SetMask(const std::string& folder, const std::string& mask);

  // The next entry and its full path; false when the walk has ended.
  bool Next(FindData& entry, std::string& fullName);

  // The entry returned last is a folder whose walk has just ended.
  bool LeavingFolder() const { return Leaving; }

  // A folder was not entered because it lies MAX_LEVELS deep.
  bool DepthLimitReached() const { return LimitReached; }

 private:
  struct Level {
    std::string Folder;  // full path, without a final "/" (except the root)
    FindData FolderEntry;
    std::vector<FindData> Entries;
    bool Read = false;
    bool FoldersPass = false;
    std::size_t Position = 0;
  };
  void ReadLevel(Level& level) const;

  bool ReturnFolders;
  bool Recurse;
  std::string Mask;
  std::vector<Level> Levels;
  bool Leaving = false;
  bool LimitReached = false;
};

}  // namespace qob
