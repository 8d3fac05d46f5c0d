/*
 * Checks a name against exclusion masks after turning every "/" into "\" in both, so disk paths
 * and masks compare as archive names do.
 */
#include "cli/command_line/exclusions.h"

#include <algorithm>

#include "core/text/masks.h"

namespace qob {

namespace {

std::string WithArchiveSeparators(std::string_view path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '/', '\\');
  return converted;
}

}  // namespace

bool IsExcluded(const std::vector<std::string>& masks, std::string_view name, bool recurse) {
  const std::string converted = WithArchiveSeparators(name);
  // Each mask is converted again on every call; the first match ends the search.
  return std::any_of(masks.begin(), masks.end(), [&](const std::string& mask) {
    return MatchesExclusion(WithArchiveSeparators(mask), converted, recurse);
  });
}

}  // namespace qob
