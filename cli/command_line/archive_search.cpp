/*
 * Finds the archives a command line names. A plain name is only passed to the recognizer, while a
 * name with wildcards is matched by WildcardSearch in its folder, and in subfolders when
 * recursing. Files are matched in name order before subfolders are entered. The progress callback
 * can stop the search at any file or folder, and a stopped search returns no archives.
 */
#include "cli/command_line/archive_search.h"

#include <algorithm>

#include "core/file/find_file.h"
#include "core/text/masks.h"
#include "core/text/paths.h"

namespace qob {

namespace {

class WildcardSearch {
 public:
  WildcardSearch(std::string namePattern, bool recurse, const ArchiveRecognizer& recognize,
                 const SearchProgress& progress)
      : NamePattern(std::move(namePattern)), Recurse(recurse), Recognize(recognize), Progress(progress) {}

  // Scans folder ("" for the current one, else ending in "/"); false on a user break.
  bool Scan(const std::string& folder) {
    std::vector<FindData> files;
    std::vector<std::string> subfolders;
    FindFile find;
    find.SetMask(folder + "*");
    FindData data;
    while (find.Next(data)) {
      if (!data.IsDir) {
        files.push_back(data);
      } else if (Recurse && !data.IsSymlink) {
        subfolders.push_back(data.Name + "/");
      }
    }
    // readdir gives no particular order; name order makes the run repeatable.
    std::sort(files.begin(), files.end(),
              [](const FindData& a, const FindData& b) { return a.Name < b.Name; });
    std::sort(subfolders.begin(), subfolders.end());
    for (const FindData& file : files) {
      if (Progress && !Progress(file.Name)) return false;
      // Found names carry the folder prefix; the pattern is matched against the part after it.
      const std::string_view name = std::string_view(file.Name).substr(folder.size());
      // The mask test runs first, so the recognizer only sees matching names.
      if (CompareWithMask(NamePattern, name, MASK_NAME_ONLY, false) && Recognize(file.Name))
        Found.push_back({file.Name});
    }
    for (const std::string& subfolder : subfolders) {
      if (Progress && !Progress(subfolder)) return false;
      if (!Scan(subfolder)) return false;
    }
    return true;
  }

  std::vector<ArchiveEntry> Found;

 private:
  std::string NamePattern;
  bool Recurse;
  const ArchiveRecognizer& Recognize;
  const SearchProgress& Progress;
};

}  // namespace

ArchiveSearchResult SearchArchives(const std::string& archiveName, int recursion,
                                   const ArchiveRecognizer& recognize, const SearchProgress& progress) {
  ArchiveSearchResult result;
  if (!HasWildcards(archiveName)) {
    if (!archiveName.empty() && recognize(archiveName)) result.Archives.push_back({archiveName});
    return result;
  }
  const std::size_t slash = archiveName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : archiveName.substr(0, slash + 1);
  WildcardSearch search(archiveName.substr(folder.size()), recursion != 0, recognize, progress);
  if (!search.Scan(folder)) {
    result.Stopped = true;
    return result;
  }
  result.Archives = std::move(search.Found);
  return result;
}

}  // namespace qob
