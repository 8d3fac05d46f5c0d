#pragma once
// The exclusion masks of the command line (-x, -x@) applied to the names a command finds.

#include <string>
#include <string_view>
#include <vector>

namespace qob {

// Whether name is excluded: it matches one of masks, folder parts included (a mask with
// a folder excludes names in that folder, and below it when the mask has wildcards or
// the command recurses). Disk names and masks may use "/"; they are compared as archive
// names are.
bool IsExcluded(const std::vector<std::string>& masks, std::string_view name, bool recurse);

}  // namespace qob
