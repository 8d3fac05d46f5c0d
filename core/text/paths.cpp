/*
 * Splits and rewrites names that use "\" separators, optional drive letters such as "C:" and
 * network prefixes "\\server\share\". HasDrivePrefix and NameOf feed SplitMask and
 * ReplaceExtension. StripRootPrefix removes roots and leading dot runs so that a name becomes
 * relative.
 */
#include "core/text/paths.h"

#include <algorithm>

namespace qob {

namespace {

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The network prefix "\\server\share\" at the start of name, or 0. A name that ends
// inside the prefix is all prefix.
std::size_t NetworkPrefixLength(std::string_view name) {
  // For example, "\\srv\share\a.txt" has separators at 5 and 11, so the prefix length is 12.
  if (!name.starts_with("\\\\")) return 0;
  const std::size_t serverEnd = name.find('\\', 2);
  if (serverEnd == std::string_view::npos) return name.size();
  const std::size_t shareEnd = name.find('\\', serverEnd + 1);
  if (shareEnd == std::string_view::npos) return name.size();
  return shareEnd + 1;
}

}  // namespace

bool HasDrivePrefix(std::string_view text) {
  return text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':';
}

int DriveNumber(std::string_view path) {
  if (!HasDrivePrefix(path)) return -1;
  const char letter = path[0];
  // Both cases count from 0, so "c:" and "C:" each give 2.
  return letter >= 'a' ? letter - 'a' : letter - 'A';
}

std::string_view NameOf(std::string_view path) {
  const std::size_t separator = path.rfind('\\');
  if (separator != std::string_view::npos) return path.substr(separator + 1);
  // With no separator, a drive prefix is dropped: "C:x.txt" gives "x.txt".
  if (HasDrivePrefix(path)) return path.substr(2);
  return path;
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  // Unlike NameOf, "/" also separates here, so a dot in a folder is not taken as the extension:
  // "a.b/c" with "txt" gives "a.b/c.txt".
  std::size_t nameStart = path.find_last_of("\\/");
  nameStart = nameStart == std::string_view::npos ? (HasDrivePrefix(path) ? 2 : 0) : nameStart + 1;
  const std::size_t dot = path.rfind('.');
  std::string result;
  // A trailing dot is reused: "x." with "txt" gives "x.txt".
  if (dot != std::string_view::npos && dot >= nameStart) {
    result.assign(path.substr(0, dot + 1));
  } else {
    result.assign(path);
    result.push_back('.');
  }
  result.append(extension);
  return result;
}

MaskParts SplitMask(std::string_view mask, bool skipDrive) {
  if (skipDrive && HasDrivePrefix(mask)) mask.remove_prefix(2);
  MaskParts parts;
  parts.Name = NameOf(mask);
  // Path keeps its trailing separator: "a\b\*.c" splits into "a\b\" and "*.c".
  parts.Path = mask.substr(0, mask.size() - parts.Name.size());
  parts.Wildcards = HasWildcards(mask);
  return parts;
}

std::string_view StripRootPrefix(std::string_view name) {
  if (HasDrivePrefix(name)) {
    name.remove_prefix(2);
  } else {
    name.remove_prefix(NetworkPrefixLength(name));
  }
  // Only up to the last separator inside the leading run of dots and slashes is cut, so "..\..\a"
  // becomes "a" while ".hidden" keeps its dot.
  const std::size_t runEnd = std::min(name.find_first_not_of("./\\"), name.size());
  const std::size_t lastSeparator = name.substr(0, runEnd).find_last_of("/\\");
  if (lastSeparator != std::string_view::npos) name.remove_prefix(lastSeparator + 1);
  // A name made only of dots and separators, such as "C:\..", ends as "." or ".." and becomes
  // empty.
  if (name == "." || name == "..") return {};
  return name;
}

}  // namespace qob
