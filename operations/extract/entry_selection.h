#pragma once
// Which archive entries a command applies to: extraction, test and deletion select
// entries by the command's file masks and leave out those its exclusion masks name.

#include <string_view>

#include "core/operation/command_data.h"

namespace qob {

// Whether the entry called `entryName` (archive form, "\" between folders) is selected.
// Not when an exclusion mask matches it or a folder it lies in (MatchesExclusion: folder
// masks match at any depth, and a plain name in every folder when the command recurses).
// Otherwise the first file mask that matches selects it: the name parts must match
// (MatchMask, with case); then a mask whose folder part equals the entry's matches,
// and a mask with wildcards also matches entries below its folder ("*.txt" in every
// folder, "docs\*" in docs and below), while a plain name matches only in the folder it
// names (the root when it names none). Masks may use "/" or "\". No masks select
// nothing.
bool IsSelected(const CommandData& command, std::string_view entryName);

}  // namespace qob
