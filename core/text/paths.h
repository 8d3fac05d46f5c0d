#pragma once
// Splitting names and masks into folder and name parts, and taking drive and root prefixes
// off names. These work on names as the archive holds them: the separator is "\" (a disk
// path has its "/" turned into "\" before it is matched), a drive prefix is a letter and
// a colon, a network prefix is "\\server\share\". Such prefixes can still occur in names
// made on other systems and are handled as text.

#include <string>
#include <string_view>

namespace qob {

// "-" or "/": characters that start a switch on a command line.
inline bool IsSwitchChar(char c) {
  return c == '-' || c == '/';
}

// Whether text contains "*" or "?". ("[" has no meaning in a mask.)
inline bool HasWildcards(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

// Whether text begins with a drive prefix such as "C:".
bool HasDrivePrefix(std::string_view text);

// 0 for "A:" to 25 for "Z:" (either case); -1 when path has no drive prefix.
int DriveNumber(std::string_view path);

// The part after the last "\"; without one, the part after a drive prefix; otherwise
// the whole path. Empty for a path that ends in "\".
std::string_view NameOf(std::string_view path);

// path with the extension of its name part replaced by extension (given without the
// dot), or ".extension" appended when the name part has no dot. Dots in folder names are
// never touched; "/" also ends a folder name here, because this is applied to the names
// of archives on disk as well.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// A mask or name taken apart for matching.
struct MaskParts {
  std::string_view Path;   // everything before Name, with its final "\"; may be empty
  std::string_view Name;   // NameOf the mask
  bool Wildcards = false;  // "*" or "?" anywhere after the drive prefix
};

// Splits mask into folder and name parts; with skipDrive a leading drive prefix belongs
// to neither part.
MaskParts SplitMask(std::string_view mask, bool skipDrive);

// The name with any root taken off, so that it can only name something below the folder
// it is extracted to: a drive prefix, or "\\server\share\", then a leading run of ".",
// "/" and "\" up to its last separator. "C:\dir\f" gives "dir\f", "..\..\a\b" gives "a\b",
// ".hidden" stays. A name that leaves only "." or ".." gives an empty name, which names
// no file. ".." components further on are the extractor's to remove.
std::string_view StripRootPrefix(std::string_view name);

}  // namespace qob
