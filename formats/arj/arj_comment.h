#pragma once
// The archive comment of an ARJ archive, read from its main header.

#include <string>

namespace qob {

// The comment as stored (its line ends as they are); empty when the archive has none
// or cannot be read.
std::string ReadArjComment(const std::string& archiveName);

}  // namespace qob
