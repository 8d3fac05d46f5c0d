#pragma once
// The file a self-extracting archive runs from: the archive it extracts.

#include <string>

namespace qob {

// The program's own file by its path, so that messages name it and the next volumes
// of a set are found beside it; "/proc/self/exe" when the system does not say.
std::string SelfPath();

}  // namespace qob
