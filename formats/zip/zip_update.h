#pragma once
// The changing side of the ZIP engine: adding (A, U, F, M), deleting (D) and setting
// the archive comment (C). libzip builds the new archive, copying unchanged entries as
// they are, into the work file "ziXXXXXX" in the temporary folder or beside the archive
// (zip_work_source.h); the work file takes the archive's name with one rename after it
// is synced, so that a user break, an error or a crash leaves the old archive byte for
// byte and no work file. A delete that leaves no entry deletes the archive file.
//
// New entries are stored as a Linux ZIP tool stores them: names in UTF-8 with the
// language-encoding flag when they are not plain ASCII, host 3 with the st_mode in the
// high half of the external attributes, the DOS time and the extended timestamp field
// (UTC seconds), Zip64 where a size or offset needs it, and the traditional encryption
// for -p. Symbolic links met while scanning are stored as links (mode and target text)
// when links are to be kept (-ol), and followed otherwise. The files that are deflated
// are packed on worker threads (-mt, one per core by default) before libzip writes them
// as they are (zip_deflate_jobs.h): the archive is the same for every thread count.

#include "core/operation/operation.h"
#include "operations/add/add.h"

namespace qob {

void AddToZipArchive(Operation& op);
// The same with the deflated entries taking the given pipeline (its threads, memory
// bound and spill folder).
void AddToZipArchiveWith(Operation& op, const AddPipeline& pipeline);
void DeleteFromZipArchive(Operation& op);
void SetZipComment(Operation& op);

// The deflate level of a method 0 (store) to 5 (best): 0, 1, 3, 6, 8, 9.
int ZipLevelOfMethod(int method);

}  // namespace qob
