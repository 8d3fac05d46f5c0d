#pragma once
// Completing the archive name of a command line: the default extension, and the archive
// that a name without extension stands for.

#include <string>

namespace qob {

// The default extension of new archives.
inline constexpr const char* DEFAULT_ARCHIVE_EXTENSION = ".qob";

// When name does not exist (or is a folder) and has none of the extensions ".qob",
// ".zip", ".run" (a self-extracting archive made here) and ".exe" (compared without
// case): name + ".qob" when that exists, else
// name + ".zip" when that exists, else, when nothing of the name exists, name + ".qob"
// (a new archive). A folder without such a sibling stays the folder. Empty and "."
// (ask for the name) stay as they are.
std::string CompleteArchiveName(const std::string& name);

}  // namespace qob
