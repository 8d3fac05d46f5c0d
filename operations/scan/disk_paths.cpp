/*
 * Splits, joins and converts "/"-separated disk paths.
 */
#include "operations/scan/disk_paths.h"

#include <algorithm>

namespace qob {

std::string_view DiskNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Example: "a/b/c.txt" gives "c.txt"; "a/" gives an empty name.
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view DiskFolderOf(std::string_view path) {
  // What remains before the name: "a/b/c.txt" gives "a/b/".
  return path.substr(0, path.size() - DiskNameOf(path).size());
}

std::string JoinDiskPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  // An empty folder gets no "/", so joining "" and "x" gives "x", not "/x".
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined.append(name);
  return joined;
}

std::string WithArchiveSeparators(std::string_view path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '/', '\\');
  return converted;
}

}  // namespace qob
