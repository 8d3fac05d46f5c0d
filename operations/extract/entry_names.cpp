#include "operations/extract/entry_names.h"

#include <algorithm>

#include "core/text/case.h"
#include "core/text/paths.h"
#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

std::string SafeEntryName(std::string_view workingName) {
  // A zero byte would end the name at the system call: what follows it must not count.
  workingName = workingName.substr(0, workingName.find('\0'));
  const std::string_view stripped = StripRootPrefix(workingName);

  // StripRootPrefix only takes off a leading run; a ".." further on ("a\..\..\x") would
  // still climb out of the destination, so every such part goes, not only the first.
  std::string safe;
  std::size_t start = 0;
  while (start <= stripped.size()) {
    std::size_t end = start;
    while (end < stripped.size() && !IsSeparator(stripped[end])) ++end;
    const std::string_view part = stripped.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      if (!safe.empty()) safe.push_back('\\');
      safe.append(part);
    }
    start = end + 1;
  }
  return safe;
}

std::string OutputNameOf(std::string_view entryName, std::string_view archivePathPrefix, bool nameOnly) {
  std::string prefix(archivePathPrefix);
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  const std::size_t first = prefix.find_first_not_of('\\');
  const std::size_t last = prefix.find_last_not_of('\\');
  prefix = first == std::string::npos ? std::string() : prefix.substr(first, last - first + 1);

  std::string_view name = entryName;
  // The prefix names a folder: "docs" takes "docs\a.txt" to "a.txt" but leaves
  // "docsold\a.txt" alone, which is not inside it. Case is ignored, and a character and
  // its other case may differ in length, so the folder parts of the name are compared.
  if (!prefix.empty()) {
    for (std::size_t end = 0; end <= name.size(); ++end) {
      if (end < name.size() && name[end] != '\\') continue;
      if (CompareNoCase(name.substr(0, end), prefix) != 0) continue;
      name.remove_prefix(end);
      name.remove_prefix(std::min(name.size(), name.find_first_not_of('\\')));
      break;
    }
  }
  return std::string(nameOnly ? NameOf(name) : name);
}

std::string DiskPathOf(std::string_view destinationFolder, std::string_view archiveName) {
  std::string diskName(archiveName);
  std::replace(diskName.begin(), diskName.end(), '\\', '/');
  return JoinDiskPath(destinationFolder, diskName);
}

}  // namespace qob
