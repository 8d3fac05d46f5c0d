#pragma once
// The work archive of an update: the new archive is written into a file of its own and
// takes the old archive's name only when it is complete.

#include <string>

#include "core/operation/operation.h"

namespace qob {

class Archive;

// The file an archive name stands for: a symbolic link is followed, so that a rewrite
// replaces the archive it points to instead of turning the link into a file.
std::string ResolvedArchivePath(const std::string& name);

// Both creators below make their work file with File::CreateTempIn, which first removes
// the work files that killed runs left in that folder.
//
// Creates the work archive for an update of the existing archive `target`: "__qob_XXXXXX"
// beside the target, or in Cmd.TempFolder when set, with the target's permission bits
// (the replacement must not change who may read the archive). The operation stops when
// it cannot be created.
//
// With volumes the work file is the first volume of the new set, made in the target's
// folder with the target as its final name (Archive::FinalName) and marked to replace
// the old archive once the whole set is complete; the volume switch names each later
// volume after the target. A target whose extension already counts like a volume number
// ("arc.q05") is refused as a volume ("Cannot modify volume", 4).
void CreateWorkArchive(Operation& op, Archive& work, const std::string& target, bool volumes);

// Creates the work file of a new archive: "__qob_XXXXXX" in the target's folder (never
// Cmd.TempFolder: the finished file is renamed, not copied, into place), with the
// permissions a new file of the user gets, and the target as its final name. A run killed
// before Archive::PlaceNewArchive leaves no file under the archive's name, only a work
// file the next run removes; the same holds for each volume of a new set.
void CreateNewArchiveWork(Operation& op, Archive& work, const std::string& target);

}  // namespace qob
