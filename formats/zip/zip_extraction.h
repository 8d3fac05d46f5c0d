#pragma once
// Extraction and test of ZIP archives: the entries of the command's archive that its
// masks select are read through libzip and written under the destination folder with
// the same rules as QOB extraction: names made safe (no root, drive or ".." part), every
// output reached without following a link in the destination, the overwrite questions
// of the operation, Unix modes without setuid, setgid and sticky bits and less the
// umask, the entry's UTC time to the second, and symbolic-link entries made as links,
// never written through. An output whose check fails or that was stopped is deleted
// (unless broken files are kept).

#include "core/operation/operation.h"

namespace qob {

// Extracts or tests Cmd.ArchiveName; the exit code and the reports go to the operation.
void ExtractZipArchive(Operation& op);

}  // namespace qob
