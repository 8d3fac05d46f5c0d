#pragma once
// The steps the maintenance commands share: opening the archive to be changed with its
// refusals, and putting a finished work archive in its place.

#include <string>
#include <vector>

#include "core/operation/operation.h"

namespace qob {

class Archive;

// Opens the archive (following a symbolic link to the file it names), recognises it,
// and applies the refusals: a read-only file ("%s is read-only", 6), then an old-format
// or locked archive or a volume the allowance (ChangeAllowance) does not let through
// (4). Returns 0 when the archive may be changed, else the exit code of why not, after
// reporting it; the caller stops or goes on with its next archive.
int OpenForChange(Operation& op, Archive& archive, const std::string& name, unsigned allowance);

// The archive names of a command that takes several: Cmd.ArchiveNames, or
// Cmd.ArchiveName alone when the list is empty.
std::vector<std::string> CommandArchives(const CommandData& command);

// Finishes the work archive (authenticity block, recovery record) and puts it in the
// old archive's place, with the archive time the command asks for.
void ReplaceWithWorkArchive(Operation& op, Archive& work, Archive& old);

}  // namespace qob
