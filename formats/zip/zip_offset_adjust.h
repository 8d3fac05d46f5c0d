#pragma once
// Adjusting the offsets of ZIP data that stands behind a self-extracting module. libzip
// writes the data as if it began the file; once the module is in front, every offset in
// the directory (each entry's local header, the directory itself, the Zip64 end record
// and its locator) is short by the module's size. This adds it, so that the file is a
// ZIP archive as it stands, which every ZIP tool reads without correcting anything.
// libzip cannot do this: it drops whatever stands in front of the data it writes.

#include <cstdint>

namespace qob {

// Adds dataStart to the offsets of the ZIP data that begins at dataStart in the file
// open on handle (read-write). False, with the file unchanged, when the directory cannot
// be walked or an offset would no longer fit its field.
bool AdjustZipOffsets(int handle, std::int64_t dataStart);

}  // namespace qob
