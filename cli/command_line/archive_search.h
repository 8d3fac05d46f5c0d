#pragma once
// Finding the archives a command works on: the archive name itself, or every archive
// whose name matches a wildcard archive name.

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line/command_line_record.h"

namespace qob {

// Whether the file at this path is an archive the program can work on.
using ArchiveRecognizer = std::function<bool(const std::string& path)>;

// Called with each path the search looks at; false asks the search to stop (a user
// break). The window program shows the path and processes its messages here.
using SearchProgress = std::function<bool(const std::string& path)>;

struct ArchiveSearchResult {
  std::vector<ArchiveEntry> Archives;
  bool Stopped = false;  // a user break: Archives is empty
};

// A name without "*" or "?" gives itself when recognize accepts it. A wildcard name
// scans its folder (the current one when it has none), and with recursion (1 or 2) the
// folders below it, for files whose name matches the name part of the wildcard and that
// recognize accepts. Folders are taken in name order, files before subfolders; symbolic
// links to folders are not followed.
ArchiveSearchResult SearchArchives(const std::string& archiveName, int recursion,
                                   const ArchiveRecognizer& recognize, const SearchProgress& progress = {});

}  // namespace qob
