#pragma once
// The lock a rewrite holds on the archive it replaces, from the moment it reads the old
// archive until its replacement has taken the name. Two writers of one archive (two
// adds, an add and a delete, a comment and a lock...) would otherwise both read the
// same old archive, and the second rename would silently drop the first one's change.
// Readers (listing, testing, extracting) never take it: the rename gives them either
// the old or the new archive.
//
// The lock is an flock on the archive file itself. flock belongs to the open file
// description, so closing another descriptor of the archive (the old archive's own)
// does not release it, and two operations of one process exclude each other as two
// processes do. The rename puts a new file under the name, so a writer that waited for
// the lock of the old file must look again: it holds the lock only once the file it
// locked is still the one the name stands for.

#include <string>

#include "core/operation/operation.h"

namespace qob {

class ArchiveLock {
 public:
  ArchiveLock() = default;
  ~ArchiveLock();
  ArchiveLock(const ArchiveLock&) = delete;
  ArchiveLock& operator=(const ArchiveLock&) = delete;

  // Locks the existing archive `path` for a rewrite. When another process holds it, the
  // user is asked whether to wait ("%s is locked by another process. Wait until it is
  // free?"); with -y, or without anyone to answer (the prompt's default is No), the
  // operation stops with "%s is locked by another process" and the locked code (4).
  // While waiting the user break is honoured. An archive that went away while waiting
  // stops the operation as an archive that cannot be opened (6).
  void Take(Operation& op, const std::string& path);
  void Release() noexcept;

 private:
  int Descriptor = -1;
};

}  // namespace qob
