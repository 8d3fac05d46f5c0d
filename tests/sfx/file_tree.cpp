/*
 * Maps each regular file below folder, by its path relative to folder, to its byte count and a
 * std::hash digest of its bytes. A folder that does not exist gives an empty map, so nothing
 * extracted compares as no files.
 */
#include "tests/sfx/file_tree.h"

#include <filesystem>
#include <functional>

#include "tests/support/temp_dir.h"

namespace qob::test {

std::map<std::string, std::string> TreeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string bytes = TempDir::Read(entry.path().string());
    tree[std::filesystem::relative(entry.path(), folder).string()] =
        std::to_string(bytes.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(bytes));
  }
  return tree;
}

}  // namespace qob::test
