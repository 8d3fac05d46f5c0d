#pragma once
// The exclusion masks of the command line (-x, -x@) applied to the names a command finds.

#include <string>
#include <string_view>
#include <vector>

namespace qob {

// Whether name is excluded: one of masks matches it or a folder it lies in, as
// MatchesExclusion (core/text/masks.h) says. Disk names and masks may use "/"; they are
// compared as archive names are.
bool IsExcluded(const std::vector<std::string>& masks, std::string_view name, bool recurse);

}  // namespace qob
