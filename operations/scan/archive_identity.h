#pragma once
// Whether a file found by a scan is the archive being written, so that an archive is
// never added to itself. On Linux one file can be reached by many names (symbolic and
// hard links, "dir/../arc.qob"), so the test is the file's identity, its device and
// inode, and not its name.

#include <sys/types.h>

#include <optional>
#include <string>

#include "core/file/find_file.h"

namespace qob {

class ArchiveIdentity {
 public:
  // Looks the archive up once; an archive that does not exist yet matches nothing.
  explicit ArchiveIdentity(const std::string& archiveName);

  // The entry is the archive itself: a file (links followed) with the archive's device
  // and inode. Folders and names that cannot be looked up never are.
  bool Matches(const FindData& entry) const;

 private:
  struct Identity {
    dev_t Device;
    ino_t Inode;
  };
  std::optional<Identity> Archive;
};

}  // namespace qob
