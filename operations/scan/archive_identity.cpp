/*
 * Records the archive's device and inode once, then compares each scanned file's identity with
 * them.
 */
#include "operations/scan/archive_identity.h"

#include <sys/stat.h>

namespace qob {

ArchiveIdentity::ArchiveIdentity(const std::string& archiveName) {
  struct stat st;
  // Only a regular file is recorded; otherwise Archive stays empty and Matches is false for every
  // entry.
  if (!archiveName.empty() && stat(archiveName.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    Archive = Identity{st.st_dev, st.st_ino};
}

bool ArchiveIdentity::Matches(const FindData& entry) const {
  if (!Archive || entry.IsDir) return false;
  struct stat st;
  if (stat(entry.Name.c_str(), &st) != 0) return false;
  return st.st_dev == Archive->Device && st.st_ino == Archive->Inode;
}

}  // namespace qob
