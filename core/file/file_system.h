#pragma once
// The small file-system services of the archive operations: existence, folders, free
// space, the program's own folder and list files of text lines.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "core/operation/operation.h"
#include "core/text/string_list.h"

namespace qob {

class File;

// A file by identity, whatever name reaches it: one file has many names on Linux (links,
// "dir/../arc.qob"), and a name may stand for another file a moment later.
struct FileIdentity {
  dev_t Device = 0;
  ino_t Inode = 0;

  static FileIdentity Of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
  bool operator==(const FileIdentity&) const = default;
};

// The name can be looked up (a symbolic link counts when its target exists).
bool FileExists(const std::string& name);

// Both names (or the open file and the name) lead to the same file on the same device,
// through whatever links: writing one would change the other.
bool IsSameFile(const std::string& a, const std::string& b);
bool IsSameFile(const File& open, const std::string& name);

// Creates the folder (0777 less the umask) and applies attr to it. Returns 0, or -1
// with errno telling why: ENOENT lets callers create the parents and try again,
// EEXIST is a folder that is already there.
int MakeDir(const std::string& name, std::uint32_t attr);

// Creates every folder of path, left to right: each prefix before a "/" is made; the
// part after the last "/" is not. Failures are ignored (the folder may exist).
void CreatePathFolders(const std::string& path);

// What FreeDiskSpace gives when the file system cannot tell.
inline constexpr std::int64_t UNKNOWN_FREE_SPACE = 1457600;

// The bytes an ordinary user may still write on the file system that holds path, or,
// when path does not exist yet, the folder it would be made in.
std::int64_t FreeDiskSpace(const std::string& path);

// The folder of the running program followed by name.
std::string ProgramFolderFile(const std::string& name);

// Reads a text file into list, one entry per line: each line loses its trailing
// spaces, tabs and line ends, is cut at MAX_LIST_LINE characters, and is skipped when
// nothing is left. inProgramFolder takes name relative to the program's folder. A file
// that cannot be opened gives false, or with stopIfMissing "Cannot open %s" and the
// open error (6). fromOem is accepted for the callers' sake: list files are UTF-8 like
// every other name on Linux, so there is nothing to convert.
inline constexpr std::size_t MAX_LIST_LINE = 2047;
bool ReadListFile(Operation& op, const std::string& name, StringList& list, bool inProgramFolder,
                  bool stopIfMissing, bool fromOem = false);

}  // namespace qob
