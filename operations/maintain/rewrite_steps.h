#pragma once
// The steps the maintenance commands share: opening the archive to be changed with its
// refusals, and putting a finished work archive in its place.

#include <cstdint>
#include <string>
#include <vector>

#include "core/operation/operation.h"
#include "operations/add/finish_hooks.h"
#include "operations/maintain/old_blocks.h"

namespace qob {

class Archive;
class ArchiveLock;

// Opens the archive (following a symbolic link to the file it names) under the rewrite's
// lock, which the caller keeps until the work archive has replaced it, recognises it,
// and applies the refusals: a read-only file ("%s is read-only", 6), then an old-format
// or locked archive or a volume the allowance (ChangeAllowance) does not let through
// (4). Returns 0 when the archive may be changed, else the exit code of why not, after
// reporting it; the caller stops or goes on with its next archive.
int OpenForChange(Operation& op, Archive& archive, ArchiveLock& lock, const std::string& name,
                  unsigned allowance);

// The archive names of a command that takes several: Cmd.ArchiveNames, or
// Cmd.ArchiveName alone when the list is empty.
std::vector<std::string> CommandArchives(const CommandData& command);

// What the rewrite of `old` finishes its new archive with: the command's archive name,
// and the recovery record `recoverySectors` asks for (0: none; -1: automatic; 1 to 8).
// When it asks for none and the old archive had a record (its header says so, and the
// block is there), the new archive gets a record of as many parity sectors: a lock, a
// comment, a deletion or a conversion must not silently take away a protection the
// archive had, least of all the lock, after which none can be added.
FinishingBlocks RewriteFinishing(const Operation& op, const Archive& old, const std::vector<OldBlock>& blocks,
                                 std::int32_t recoverySectors);

// Finishes the work archive (authenticity block, recovery record) and puts it in the
// old archive's place, with the archive time the command asks for.
void ReplaceWithWorkArchive(Operation& op, Archive& work, Archive& old, const FinishingBlocks& finishing);

}  // namespace qob
