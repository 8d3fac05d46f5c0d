#pragma once
// The names of a volume set: arc.qob (or arc.run for a self-extracting first volume,
// arc.exe for one made for Windows), then arc.q00, arc.q01, ..., arc.q99, arc.r00, and so on. Names here are disk paths:
// "/" separates folders, and only the file-name part's extension is counted up.

#include <string>
#include <string_view>

namespace qob {

// The extension of a self-extracting archive made here: a Linux program has no ".exe".
inline constexpr const char* SFX_EXTENSION = "run";

// Whether an extension (without its dot, any case) is a self-extracting archive's:
// SFX_EXTENSION, or the "exe" of one made for Windows.
bool IsSelfExtractingExtension(std::string_view extension);

// The part of a disk path after its last "/" (the whole path without one).
std::string_view FileNamePart(std::string_view path);

// The name of the volume that follows `name`. Its extension E (after the last "." of the
// file-name part; "qob" appended when there is none):
//   - empty or a self-extracting archive's extension counts as "qob";
//   - when E's second and third characters are digits, E counts up from its third
//     character like a number, a carry out of the second turning the first character
//     into the next one ("9" becoming "A"); characters after the third stay;
//   - otherwise E becomes its first character followed by "00".
std::string AdvanceVolumeName(std::string_view name);

}  // namespace qob
