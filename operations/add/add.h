#pragma once
// Adding to and updating QOB archives: the commands "A" (add) and "M" (add, then delete
// the files that were stored), with the update, freshen and synchronize options, solid
// archives, volumes, encryption and self-extracting archives.
//
// An existing archive is never written in place: the new archive is built in a work
// file beside it (or in Cmd.TempFolder) and takes the old one's name with one rename
// once it is complete. Whatever stops the operation before that (a failure, a user
// break) leaves the old archive exactly as it was and removes the work file.

#include "core/operation/operation.h"

namespace qob {

// Runs the add command that op.Cmd describes: Cmd.ArchiveName is the archive to create
// or update, Cmd.FileMasks the files to add (disk paths, "/" separators). Failures the
// operation survives (a file that cannot be opened, nothing to add) are reported and
// raise op.ExitCode; the others stop it with OperationStopped, which the caller (the
// command adapter or the console) catches.
void UpdateArchive(Operation& op);

}  // namespace qob
