#include "operations/scan/scan_tree.h"

#include <filesystem>
#include <system_error>

#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

// The full-path form of a folder: absolute, "." and ".." resolved by name (links are
// not followed), no final "/" except for the root.
std::string FullFolderPath(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder.empty() ? "." : folder, error);
  if (error) path = folder;
  std::string full = path.lexically_normal().string();
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

}  // namespace

ScanTree::ScanTree(bool returnFolders, bool recurse) : ReturnFolders(returnFolders), Recurse(recurse) {}

void ScanTree::SetMask(const std::string& folder, const std::string& mask) {
  Mask = mask;
  Levels.clear();
  Leaving = false;
  LimitReached = false;
  Level top;
  top.Folder = FullFolderPath(folder);
  Levels.push_back(std::move(top));
}

void ScanTree::ReadLevel(Level& level) const {
  // A level is read whole when the walk first reaches it: both passes go over the same
  // entries, and a deep walk holds no folder open.
  FindFile find;
  find.SetMask(JoinDiskPath(level.Folder, Mask));
  FindData entry;
  while (find.Next(entry)) level.Entries.push_back(entry);
  level.Read = true;
}

bool ScanTree::Next(FindData& entry, std::string& fullName) {
  Leaving = false;
  while (!Levels.empty()) {
    Level& level = Levels.back();
    if (!level.Read) ReadLevel(level);

    while (level.Position < level.Entries.size()) {
      const FindData& found = level.Entries[level.Position++];
      if (found.IsDir != level.FoldersPass) continue;
      entry = found;
      fullName = found.Name;
      if (!found.IsDir || !Recurse || found.IsSymlink) return true;
      if (Levels.size() >= MAX_LEVELS) {
        LimitReached = true;
        return true;
      }
      Level inner;
      inner.Folder = found.Name;
      inner.FolderEntry = found;
      Levels.push_back(std::move(inner));  // `level` is not used after this
      return true;
    }

    if (!level.FoldersPass) {
      level.FoldersPass = true;
      level.Position = 0;
      continue;
    }
    if (Levels.size() == 1) return false;

    Level finished = std::move(level);
    Levels.pop_back();
    if (ReturnFolders) {
      // The folder's entry is looked up again: its walk may have taken long.
      entry = finished.FolderEntry;
      FindData fresh;
      if (FindFile::FindOne(finished.Folder, fresh)) entry = fresh;
      fullName = finished.Folder;
      Leaving = true;
      return true;
    }
  }
  return false;
}

}  // namespace qob
