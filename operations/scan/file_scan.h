#pragma once
// The file scan: expands the file masks of the command into the files and folders on
// disk that an add operation takes, following the command's recursion mode, leaving out
// excluded names, special files and the archive being written, and reporting the count
// found in the command window as it goes.
//
// Masks and the names found are disk paths with "/", relative to the current folder
// unless absolute.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file/find_file.h"
#include "core/operation/operation.h"
#include "core/text/string_list.h"
#include "operations/scan/add_list.h"
#include "operations/scan/archive_identity.h"

namespace qob {

// The longest path the scan passes on, in bytes: archive names are limited to as much.
inline constexpr std::size_t MAX_SCAN_PATH = 1023;

// How many items appear between two "%d files found" reports.
inline constexpr std::size_t FOUND_REPORT_INTERVAL = 16;

class FileScan {
 public:
  // Scans into a work list: each entry becomes an item in state ITEM_NEW.
  FileScan(Operation& op, AddList& list);
  // Scans into a list of names only.
  FileScan(Operation& op, StringList& names);

  // Names that these masks exclude (disk paths with "/", matched by MatchesExclusion:
  // an excluded folder leaves out its whole tree, which is not even entered) are not
  // added.
  void SetExclusions(const StringList& masks);

  // The archive being written, which is never added; the command's ArchiveName unless
  // set here (adding names its archive by date or for self-extraction as it runs).
  void SetArchiveName(const std::string& name) { ArchiveName = name; }

  // Scans every file mask of the command in order, then shows the count found. A mask
  // that names a folder takes its whole tree however it is spelt ("d", "d/", "d/.",
  // "d//"); "." and ".." take the contents of the folder they name, with names below it
  // ("." gives "a.txt", "sub/b.txt"). Stops the operation with 255 on a user break. A
  // path over MAX_SCAN_PATH is left out with "Path too long" naming it and exit code 1.
  void ScanFiles();

  // One mask, with the recursion rules of the command.
  void ScanMask(const std::string& mask);

  // Appends the entry unless it is excluded, the archive itself, or nothing with
  // contents to archive.
  void AddFoundEntry(const FindData& entry);

 private:
  void ScanFolder(const std::string& mask, bool recurse);
  // "Cannot open %s" with the system error text, as a warning.
  void ReportCannotOpen(const std::string& name, int error);
  // Reports a folder whose search found nothing because it cannot be read.
  void ReportUnreadableFolder(const std::string& folder);
  bool IsExcluded(const std::string& name) const;
  std::size_t ItemCount() const;
  void ShowFoundCount();
  // The contents of a folder named "." or "..", as a tree below it.
  void ScanFolderContents(const std::string& folder);
  // False, after "Path too long" naming path as a warning, when path is longer than
  // MAX_SCAN_PATH.
  bool PathFits(const std::string& path);

  Operation& Op;
  AddList* List = nullptr;
  StringList* Names = nullptr;
  std::vector<std::string> Exclusions;  // with "\" separators, as the mask functions take them
  std::string ArchiveName;
  ArchiveIdentity Archive{std::string()};
  std::uint16_t BaseLength = 0;
  int Depth = 0;
  std::size_t FoundFiles = 0;
};

// FileScan(op, list) with the exclusion masks and the archive being written, ScanFiles.
void ScanFiles(Operation& op, AddList& list, const StringList& exclusions, const std::string& archiveName);

}  // namespace qob
