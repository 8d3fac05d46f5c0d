#pragma once
// Creating the file an entry is extracted to.

#include <cstdint>
#include <string>

#include "core/file/dos_time.h"
#include "core/file/file.h"
#include "operations/prompts/prompts.h"

namespace qob {

// CreateOutputFile with the command's overwrite mode, for a name that may already be
// taken by a link. An existing symbolic link (to anything but a device or a pipe) or a
// file with other hard links would make the output overwrite another file, which may
// lie outside the destination folder: such a name is asked about as an existing file
// is, and then removed, so that the output takes its place and the other file stays as
// it was. A renamed output changes `name`.
bool CreateExtractedFile(File& file, std::string& name, SkipReason& skipped, std::int64_t archivedSize,
                         DosTime archivedTime);

// Whether the open output is a regular file. An existing device or named pipe (or a link
// to one) opens as well, but a device is no place to extract to and a pipe that nobody
// reads would hold the operation for ever.
bool IsRegularOutput(const File& file);

}  // namespace qob
