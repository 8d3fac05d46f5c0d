#pragma once
// Reconstruction of an archive's structure: the damaged file is scanned byte by byte for
// file headers, and every plausible entry found is copied with its data into a new
// archive.

#include <string>

#include "core/operation/operation.h"

namespace qob {

class Archive;

// Rebuilds `damaged` (open for reading, never changed) into a new archive named
// `outputName`. The archive header is taken over when it reads well (without its
// authenticity and recovery flags), else an empty one stands in; the volume flag is set
// when found entries continue across volumes, and after a broken archive header the
// user decides whether the archive is solid. A plausible header whose checksum fails is
// offered to the user (Yes, No, or All for the rest of this reconstruction); a header
// whose data runs past the end of the file is written with the data that is there.
// Nothing found: "No files repaired" (warning) and no output is left.
void ReconstructArchive(Operation& op, Archive& damaged, std::string outputName);

}  // namespace qob
