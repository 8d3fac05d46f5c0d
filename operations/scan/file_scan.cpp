#include "operations/scan/file_scan.h"

#include <dirent.h>

#include <cerrno>

#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/masks.h"
#include "core/text/paths.h"
#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

// Keeps the nesting count of mask scans right however a scan ends.
class DepthStep {
 public:
  explicit DepthStep(int& depth) : Depth(depth) { ++Depth; }
  ~DepthStep() { --Depth; }
  DepthStep(const DepthStep&) = delete;
  DepthStep& operator=(const DepthStep&) = delete;

 private:
  int& Depth;
};

// The mask with the trailing "/" and "/." that only say "this is a folder" taken off
// ("d/", "d/." and "d//" become "d", "./" becomes "."), when what remains is a folder:
// a folder is archived with its tree however the user spelt it.
std::string FolderSpelledPlainly(const std::string& mask) {
  std::string plain = mask;
  for (;;) {
    if (plain.size() > 1 && plain.back() == '/') {
      plain.pop_back();
    } else if (plain.size() > 2 && plain.ends_with("/.")) {
      plain.resize(plain.size() - 2);
    } else {
      break;
    }
  }
  if (plain == mask || HasWildcards(plain)) return mask;
  FindData named;
  return FindFile::FindOne(plain, named) && named.IsDir ? plain : mask;
}

}  // namespace

FileScan::FileScan(Operation& op, AddList& list) : Op(op), List(&list), ArchiveName(op.Cmd.ArchiveName) {}

FileScan::FileScan(Operation& op, StringList& names)
    : Op(op), Names(&names), ArchiveName(op.Cmd.ArchiveName) {}

void FileScan::SetExclusions(const StringList& masks) {
  Exclusions.clear();
  for (const std::string& mask : masks.All()) Exclusions.push_back(WithArchiveSeparators(mask));
}

void FileScan::ScanFiles() {
  // The archive is looked up once: nothing the scan does creates or moves it.
  Archive = ArchiveIdentity(ArchiveName);
  for (const std::string& typed : Op.Cmd.FileMasks.All()) {
    Op.CheckUserBreak();
    std::string mask = FolderSpelledPlainly(typed);
    const std::string_view name = DiskNameOf(mask);
    if (name.empty()) mask += '*';  // the root
    if (!PathFits(mask)) continue;
    // The mask's folder without its final "/"; a lone "/" (the root) stays.
    const std::size_t folderLength = DiskFolderOf(mask).size();
    BaseLength = static_cast<std::uint16_t>(folderLength <= 1 ? folderLength : folderLength - 1);
    if (name == "." || name == "..") {
      ScanFolderContents(mask);
    } else {
      ScanMask(mask);
    }
  }
  ShowFoundCount();
  Op.CheckUserBreak();
}

void FileScan::ScanFolderContents(const std::string& folder) {
  // One level deeper, as the inside of a named folder is scanned: the recursion mode
  // treats it as a folder the user named.
  DepthStep step(Depth);
  if (folder == ".") {
    BaseLength = 0;
    ScanMask("*");
  } else {
    BaseLength = static_cast<std::uint16_t>(folder.size());
    ScanMask(JoinDiskPath(folder, "*"));
  }
}

void FileScan::ScanMask(const std::string& mask) {
  Op.CheckUserBreak();
  DepthStep step(Depth);

  const bool wild = HasWildcards(mask);
  FindData named;
  bool found = false;
  int lookupError = 0;
  if (!wild) {
    found = FindFile::FindOne(mask, named, Op.Cmd.StoreLinks != 0);
    if (!found) lookupError = errno;
  }
  const bool namesFolder = found && named.IsDir;
  const std::int32_t mode = Op.Cmd.RecurseMode;
  const bool recurse = mode != RECURSE_OFF && !namesFolder &&
                       (mode == RECURSE_ALWAYS || (wild && !(mode == RECURSE_BELOW_MASKS && Depth <= 1)));

  if (recurse || wild) {
    ScanFolder(mask, recurse);
  } else if (found) {
    AddFoundEntry(named);
    // A linked folder that the user named is walked; links met inside it are not, so
    // no walk can loop.
    // A folder too long to add (AddFoundEntry said so) is not entered.
    if (named.IsDir && (!named.IsSymlink || Depth <= 1) && !IsExcluded(named.Name) &&
        named.Name.size() <= MAX_SCAN_PATH)
      ScanMask(JoinDiskPath(named.Name, "*"));
  } else {
    ReportCannotOpen(mask, lookupError);
  }
}

void FileScan::ReportCannotOpen(const std::string& name, int error) {
  // The rest of the scan goes on, but the operation must not end as a success with
  // files the user asked for missing.
  Op.Report(Text(TXT_CANNOT_OPEN, {name}));
  Op.ReportSystemError(error);
  Op.RaiseExitCode(EXIT_WARNING);
}

void FileScan::ReportUnreadableFolder(const std::string& folder) {
  // The folder search ends alike for an empty folder and one that cannot be read; only
  // the second is a failure.
  DIR* search = opendir(folder.empty() ? "." : folder.c_str());
  if (search != nullptr) {
    closedir(search);
    return;
  }
  const int error = errno;
  ReportCannotOpen(folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder, error);
}

void FileScan::ScanFolder(const std::string& mask, bool recurse) {
  const std::string folder(DiskFolderOf(mask));
  const std::string namePart(DiskNameOf(mask));

  // The folder is read whole before anything is added or entered, so that a deep tree
  // does not hold one open folder per level.
  std::vector<FindData> entries;
  {
    FindFile find;
    find.SetKeepLinks(Op.Cmd.StoreLinks != 0);
    find.SetMask(recurse ? folder + "*" : mask);
    FindData entry;
    while (find.Next(entry)) entries.push_back(entry);
  }
  if (entries.empty()) ReportUnreadableFolder(folder);

  for (const FindData& entry : entries) {
    Op.CheckUserBreak();
    const bool matches = CompareWithMask(namePart, DiskNameOf(entry.Name), MASK_NAME_ONLY, false);
    const bool added = matches && (!entry.IsDir || recurse);
    if (added) AddFoundEntry(entry);
    // Linked folders are added as folders but never entered (no loops); excluded
    // folders are not entered either, as nothing below them is taken. A folder too long
    // to hold is said so once: by AddFoundEntry, or here when it was not to be added.
    if (recurse && entry.IsDir && !entry.IsSymlink && !IsExcluded(entry.Name)) {
      if (entry.Name.size() <= MAX_SCAN_PATH) {
        ScanMask(JoinDiskPath(entry.Name, namePart));
      } else if (!added) {
        PathFits(entry.Name);
      }
    }
  }
}

void FileScan::AddFoundEntry(const FindData& entry) {
  // Linux keeps no archive bit: every regular file reports it (file_attributes.h), so
  // "archive attribute only" selects every file and folder. A non-folder without the bit
  // is a device, pipe, socket or a link whose target is gone: nothing with contents to
  // archive (and reading a device may never end), so it is never added.
  if (!entry.IsDir && (entry.FileAttr & FILE_ATTR_ARCHIVE) == 0) return;
  if (IsExcluded(entry.Name)) return;
  if (Archive.Matches(entry)) return;
  if (!PathFits(entry.Name)) return;

  if (List != nullptr) {
    AddFileItem& item = List->Append(entry.Name);
    item.Size = entry.Size;
    item.Attributes = entry.FileAttr;
    item.UnixMode = entry.Mode;
    item.ModTime = entry.FileTime;
    item.NameOffset = BaseLength;
    item.State = ITEM_NEW;
  } else {
    Names->Add(entry.Name);
  }
  if (!entry.IsDir) ++FoundFiles;
  if (ItemCount() % FOUND_REPORT_INTERVAL == 0) ShowFoundCount();
}

bool FileScan::IsExcluded(const std::string& name) const {
  if (Exclusions.empty()) return false;
  const std::string matched = WithArchiveSeparators(name);
  const bool recursing = Op.Cmd.RecurseMode != RECURSE_OFF;
  for (const std::string& mask : Exclusions)
    if (MatchesExclusion(mask, matched, recursing)) return true;
  return false;
}

std::size_t FileScan::ItemCount() const {
  return List != nullptr ? List->Items.size() : Names->Count();
}

void FileScan::ShowFoundCount() {
  Op.Ui().ShowFileAction(Text(TXT_FILES_FOUND, {FoundFiles}), std::string());
}

bool FileScan::PathFits(const std::string& path) {
  if (path.size() <= MAX_SCAN_PATH) return true;
  // One name the archive cannot hold is no reason to leave out all the others; the
  // operation still does not end as a success.
  Op.Warn(FormatText("%s: %s", {path, LoadText(TXT_PATH_TOO_LONG)}));
  return false;
}

void ScanFiles(Operation& op, AddList& list, const StringList& exclusions, const std::string& archiveName) {
  FileScan scan(op, list);
  scan.SetExclusions(exclusions);
  scan.SetArchiveName(archiveName);
  scan.ScanFiles();
}

}  // namespace qob
