#include "cli/command_line/list_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/text/trim.h"

namespace qob {

ListFileLines ReadNameListFile(const std::string& path) {
  ListFileLines result;
  // A folder opens for reading and then gives no lines: it would pass for an empty list.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    result.Error = EISDIR;
    return result;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    result.Error = errno != 0 ? errno : ENOENT;
    return result;
  }
  std::string line;
  while (std::getline(in, line)) {
    TrimRight(line);
    if (!line.empty()) result.Lines.push_back(line);
  }
  if (in.bad()) {
    // A list cut short would run the command on part of the names.
    result.Lines.clear();
    result.Error = EIO;
  }
  return result;
}

}  // namespace qob
