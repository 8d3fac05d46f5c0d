#pragma once
// Changing an existing QOB archive as a whole: deleting entries, locking it, protecting
// it with a recovery record, setting its comment, and converting it to a self-extracting
// archive. Each reads its inputs from op.Cmd.
//
// The archive is never written in place: the changed archive is built in a work file
// beside it and takes the old one's name with one rename once it is complete, after the
// authenticity block and the recovery record the command asks for have been added. A
// conversion writes a new file and leaves the archive as it is. Whatever stops an
// operation part-way leaves the old archive as it was and removes what was written.

#include "core/operation/operation.h"

namespace qob {

// Deletes the entries that Cmd.FileMasks select from Cmd.ArchiveName. Entries of a
// non-solid archive that stay are copied byte for byte; in a solid archive the entries
// that stay are repacked, since each depends on the ones before it. Nothing selected:
// "No files to delete", a warning, and the archive is left untouched. Every entry
// selected: the archive file is deleted. Old-format, locked archives and volumes are
// refused (4), a read-only archive file too (6).
void DeleteEntries(Operation& op);

// Rewrites Cmd.ArchiveName with the locked flag, after which no writer changes it.
// Each volume of a set, from the one named on, is locked as an archive of its own.
void ApplyLock(Operation& op);

// Rewrites Cmd.ArchiveName (each volume of a set as for the lock) with a recovery
// record of Cmd.RecoverySectors (0 means the automatic size).
void ApplyProtection(Operation& op);

// Sets the comment of every archive in Cmd.ArchiveNames (Cmd.ArchiveName when the list
// is empty) from the comment file of Cmd.CommentFile; no file, or an empty one, removes
// the comment, and a file that cannot be read keeps it. An archive that cannot be
// changed (refused, read-only, not an archive) is reported and the next one is done.
void SetArchiveComment(Operation& op);

// Converts every archive in Cmd.ArchiveNames (Cmd.ArchiveName when empty) into
// "<name>.run" (the extension replaced) with the module Cmd.SfxModule in front; an archive that has a module
// already gets the new one in its place. An archive that cannot be converted is
// reported and skipped, and nothing of its target is left.
void BuildSfxArchive(Operation& op);

}  // namespace qob
