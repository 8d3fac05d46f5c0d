#pragma once
// Files that come with the program (the self-extracting modules, the manual, a
// translation catalog) are looked up relative to the running program's folder, so the
// same binaries find them in the build tree, where they lie beside the program, and in an
// installed tree under any prefix (bin/ beside libexec/ambrix and share/ambrix).

#include <string>
#include <vector>

namespace qob {

enum class ShippedFile {
  Module,  // an executable the program copies, never runs: the self-extracting modules
  Data,    // read-only data: the manual, translation catalogs
};

// The running program's folder, without a trailing '/'.
std::string ProgramFolder();

// The folders searched for a shipped file of this kind, in order: the program's folder
// first (the build tree, or a copy the user put there), then the installed folders.
std::vector<std::string> ShippedFileFolders(ShippedFile kind, const std::string& programFolder);

// The first existing file called name (which may hold folders, "manual/index.html") in
// those folders; when none exists, the name in the program's folder, where an error
// about its absence then points.
std::string FindShippedFile(ShippedFile kind, const std::string& name,
                            const std::string& programFolder = ProgramFolder());

}  // namespace qob
