#pragma once
// Finishing the folders an extraction made for folder entries. Files written into a
// folder change its time, and a folder made read-only could not take its files, so each
// folder gets its time and permissions after the archive is done, the deepest first:
// finishing one then never changes the time of a folder already finished. Every
// archive type's extraction finishes its folders here.

#include <cstdint>
#include <string>
#include <vector>

namespace qob {

struct FolderToFinish {
  std::string Relative;  // beneath the destination, "/" between parts
  std::int64_t Modified;  // POSIX seconds
  std::uint8_t HostOS;
  std::uint32_t Attributes;
};

// Sets each folder's permissions (by its entry's host and attributes) and modification
// time, reaching it beneath the destination without following a link; whatever took a
// folder's place meanwhile is left alone. Empties the list.
void FinishFolders(const std::string& destination, std::vector<FolderToFinish>& folders);

}  // namespace qob
