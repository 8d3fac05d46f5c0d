#pragma once
// Removal of whole folder trees that is safe in folders other users or programs can
// write to: symbolic links are removed as links and never followed, and a file system
// mounted somewhere below is left alone.

#include <string>

namespace qob {

// Removes everything inside folder, but not folder itself. True when all of it went.
bool RemoveFolderContents(const std::string& folder);

// Removes folder and everything inside it. A symbolic link named folder is not
// followed: nothing is removed and the result is false.
bool RemoveTree(const std::string& folder);

}  // namespace qob
