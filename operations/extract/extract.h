#pragma once
// Extraction and test of QOB archives. Every archive named in the command's
// ArchiveNames is read from its first block to its end (or until each file named
// without wildcards has been found); the entries the masks select are decoded and
// written under Cmd.DestinationFolder with their folders ("X"), without them ("E"), or
// only decoded and checked ("T"). The program's current folder is never changed.
//
// No entry can create or change anything outside the destination folder: root and
// drive prefixes and every ".." are taken off names, names that become empty are not
// extracted, and an output name that leads to another file is replaced, not written
// through.

#include <functional>
#include <string>

#include "core/operation/operation.h"

namespace qob {

// The command window's line for an entry: its action ("extracting", "testing", or
// "skipping" for an entry decoded only to keep a solid stream in step) and its name.
// Returns false once the user asked to stop; the archive then ends there.
using ExtractProgress =
    std::function<bool(Operation& op, const std::string& entryName, bool testing, bool skipping)>;

// The plain line: the action and the name through UserInterface::ShowFileAction, with
// the progress counters started on the entry.
bool ShowExtractAction(Operation& op, const std::string& entryName, bool testing, bool skipping);

// Extracts or tests every archive of the command, in order. Failures an operation can
// live with (a broken entry, an output that cannot be created, an unknown method) are
// reported, raise the exit code and let it go on; when nothing at all was extracted or
// tested, "No files to extract" is reported with exit code 1. A user break, a write
// error or an output that is a device stops the operation (OperationStopped), and
// outputs that were not finished are deleted.
void ExtractArchives(Operation& op, const ExtractProgress& showProgress = ShowExtractAction);

}  // namespace qob
