#pragma once
// Adjusting the offsets of ZIP data that stands behind a self-extracting module. libzip
// writes the data as if it began the file; once the module is in front, every offset in
// the directory (each entry's local header, the directory itself, the Zip64 end record
// and its locator) is short by the module's size. This adds it, so that the file is a
// ZIP archive as it stands, which every ZIP tool reads without correcting anything.
// libzip cannot do this: it drops whatever stands in front of the data it writes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qob {

// Adds shift to every offset of the ZIP data in the file open on handle (read-write),
// whose offsets are short of the file's positions by shift: the size of the module in
// front of data written as if it began the file, or the difference of two modules when
// a module takes another's place. A negative shift is allowed. False, with the file
// unchanged, when the directory cannot be walked or an offset would no longer fit its
// field.
bool AdjustZipOffsets(int handle, std::int64_t shift);

// How far the offsets of the ZIP data that begins at dataStart fall short of the file's
// positions: dataStart when they count from the data (never adjusted), 0 when they count
// from the file's start (adjusted, or no module); nothing when neither leads from the
// end record to the directory.
std::optional<std::int64_t> ZipOffsetShortfall(int handle, std::int64_t dataStart);

// Where the ZIP data really starts (the size of what stands in front of it): the first
// local header the directory names, read with the offsets short by guess or by 0 as
// ZipOffsetShortfall finds. A module is a program whose code may hold a local-header
// signature, so the first signature in a file is only a guess. Nothing when the
// directory cannot be walked.
std::optional<std::int64_t> ZipDataStart(int handle, std::int64_t guess);

// Replaces the comment of the end record at the end of the file open on handle
// (read-write); the file ends with the new comment. False when there is no such record.
bool ReplaceZipComment(int handle, std::string_view comment);

}  // namespace qob
