#pragma once
// The end of a move ("M"): the files that went into the archive are deleted from the
// disk, once the new archive is safely in its place.

#include <cstdint>
#include <string>
#include <vector>

#include "core/file/dos_time.h"
#include "core/operation/operation.h"

namespace qob {

// A file or folder the operation stored, as it stored it.
struct StoredSource {
  std::string DiskName;
  bool Folder = false;
  std::int64_t Size = 0;  // the bytes that went into the archive
  DosTime ModTime = 0;    // as scanned
};

// Deletes the sources from the last to the first, so that a folder's files are gone
// before the folder's turn comes; a folder is removed only when it is empty. A file that
// changed after it was stored (another size or time) is kept, since the archive does not
// hold what it holds now; it and a file that cannot be deleted are reported ("Cannot
// delete %s"), and the operation goes on.
void DeleteMovedSources(Operation& op, const std::vector<StoredSource>& stored);

}  // namespace qob
