#pragma once
// What an extraction left in a folder, to compare with the tree that was archived.

#include <map>
#include <string>

namespace qob::test {

// Every file below folder by its relative path, with its length and a digest of its
// bytes, so that a difference shows as a line, not as the data.
std::map<std::string, std::string> TreeOf(const std::string& folder);

}  // namespace qob::test
