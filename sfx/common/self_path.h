#pragma once
// The file a self-extracting archive runs from: the archive it extracts.

#include <string>

namespace qob {

// The launcher of a packed module runs the extractor from memory and names the
// self-extracting file in this variable; the extractor reads it once and removes it,
// so that nothing it starts inherits it.
inline constexpr const char* SFX_ARCHIVE_VARIABLE = "AMBRIX_SFX_ARCHIVE";

// The self-extracting file by its path, so that messages name it and the next volumes
// of a set are found beside it: the launcher's name for it, else the program's own
// file (a module run unpacked); "/proc/self/exe" when the system does not say.
std::string SelfPath();

}  // namespace qob
