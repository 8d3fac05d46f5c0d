#pragma once
// The private folder an external archiver extracts into, and the move of what it wrote
// into the destination. The tool decides what it writes; Ambrix decides where it goes:
// every name is made safe with the extraction's own rules (no root, no "..", nothing
// through a symbolic link of the destination), the archive's base folder is taken off,
// and the folders go when the user asked for names only. Anything but files and
// folders (links, devices) that the tool made is left behind and removed with the
// private folder.

#include <optional>
#include <string>
#include <vector>

namespace qob {

// A fresh folder, only the user's, inside the destination (so the moves are renames on
// one file system). Empty, with errno set, when it cannot be made.
std::string MakeStagingFolder(const std::string& destination);

struct MoveOptions {
  std::string Destination;  // empty: the current folder
  std::string BaseFolder;   // archive form ("\" between folders), taken off the front
  bool WithPaths = true;
  bool SkipExisting = false;
};

struct MoveFailure {
  std::string Path;  // the destination path that could not be made
  int Error = 0;
};

// Moves every file and folder below the staging folder into the destination and
// removes the staging folder. The failures, one per output that could not be placed.
std::vector<MoveFailure> MoveStagedFiles(const std::string& staging, const MoveOptions& options);

}  // namespace qob
