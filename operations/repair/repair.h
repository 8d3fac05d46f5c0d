#pragma once
// Repairing a damaged QOB archive. The damaged archive is only read, never changed: the
// repaired copies are new files for the user to look at and rename.

#include "core/operation/operation.h"

namespace qob {

// The repair command for Cmd.ArchiveName. First the recovery record rebuilds damaged
// sectors into "_recover.qob"; when there is no record, or when the record could not
// rebuild every sector and the user asks for it, the archive structure is reconstructed
// into "_reconst.qob" from every plausible file header found in the damaged file. Both
// outputs go into Cmd.DestinationFolder when it is set, else into the current folder,
// and are created with the overwrite prompt (Operation::OverwriteMode).
//
// Outcomes: an archive that cannot be opened, or an output that cannot be created (or
// that would be the damaged archive itself), stops the operation with the open error
// (6); an old-format archive is refused with exit code 4; a sector that cannot be
// rebuilt is a CRC warning (3); a reconstruction that finds nothing reports "No files
// repaired" with exit code 1 and leaves no output behind.
void RepairCommand(Operation& op);

}  // namespace qob
