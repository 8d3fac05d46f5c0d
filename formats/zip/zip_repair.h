#pragma once
// The ZIP repair (the -FF rebuild): every entry whose local header and data are sound
// (zip_local_scan.h) is copied as it is stored, compressed data untouched, into a new
// archive "_reconst.zip" that libzip writes with a new central directory. The damaged
// archive is only read. The output goes into Cmd.DestinationFolder when it is set, else
// into the current folder; an existing one is replaced only when the user agrees.
//
// Outcomes: an archive that cannot be opened stops with the open error (6); each entry
// left out is reported by name, a damaged one with the CRC code (3), one that could not
// be checked (encrypted, unknown method) with a warning (1); when nothing is found the
// run reports "No files repaired" (1) and leaves no output. Local headers carry no
// permissions: recovered files get 0644, folders 0755; names, times and the extra fields
// of the local headers are kept.

#include "core/operation/operation.h"

namespace qob {

void RepairZipArchive(Operation& op);

}  // namespace qob
