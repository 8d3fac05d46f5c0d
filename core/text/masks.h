#pragma once
// Matching names against the file masks of a command. Case counts, as it does for the
// names of Linux files (a.txt never selects A.txt); "*" and "?" are wildcards and "." has rules of its own so
// that "*.*" also selects names without an extension and "*." selects only those.

#include <string_view>

namespace qob {

// Whether name matches mask. Both are single names without folders.
//   - "?" matches exactly one character, "*" any run of characters;
//   - a mask "." may match the end of the name ("abc.*" and "abc." match "abc");
//   - "*." matches names without an extension (or ending in a dot), "*.*" every name;
//   - "*.ext" compares ext with the name's extension when the name has one dot only;
//   - "[" is an ordinary character.
bool MatchMask(std::string_view mask, std::string_view name);

// How CompareWithMask treats the folder parts of the mask and the name.
inline constexpr int MASK_NAME_ONLY = 0;    // folders are not compared
inline constexpr int MASK_SAME_FOLDER = 1;  // the folders must be equal
inline constexpr int MASK_FOLDER_TREE = 2;  // the name's folder must lie in the mask's (see below)

// Whether name (which may have folders and a drive prefix) is selected by mask. In mode
// MASK_FOLDER_TREE the name's folder must begin with the mask's folder when the mask has
// wildcards or the command recurses into folders (recurse), and equal it otherwise.
// Names whose name part begins with the program's temporary prefix "__qob_" never match.
bool CompareWithMask(std::string_view mask, std::string_view name, int pathMode, bool recurse);

// Whether the exclusion mask leaves out name (both with "\" between folders). The name is
// left out when the mask matches it or any folder it lies in, so that excluding a folder
// excludes everything below it. A mask matches a name as CompareWithMask does in mode
// MASK_FOLDER_TREE; a mask with folders also matches, part by part, the same number of
// consecutive folder and file names at any depth ("*\c.txt" matches "a\b\c.txt",
// "node_modules\*" matches "src\node_modules\x.js"), unless it begins at the root ("\").
bool MatchesExclusion(std::string_view mask, std::string_view name, bool recurse);

}  // namespace qob
