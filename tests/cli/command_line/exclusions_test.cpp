/*
 * Checks IsExcluded, which matches a file name against exclusion masks, and how a mask's folder
 * part and its wildcards decide which folders it covers.
 */
#include "cli/command_line/exclusions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qob {
namespace {

TEST(ExclusionsTest, ANameIsExcludedWhenItMatchesAMaskWithItsFolder) {
  const std::vector<std::string> masks = {"*.tmp", "build/*", "docs/readme.txt"};
  struct Case {
    std::string name;
    bool recurse;
    bool excluded;
  };
  // A mask without wildcards matches only its own relative path, unless the third argument is
  // true, so docs/old/readme.txt is excluded only then. A backslash counts as a folder separator,
  // and an empty mask list excludes nothing.
  const Case cases[] = {
      {"a.tmp", false, true},
      {"src/deep/a.tmp", false, true},
      {"src/deep/a.TMP", false, false},  // case counts
      {"build/x.o", false, true},
      {"build/deep/x.o", false, true},  // a mask with wildcards covers the folders below
      {"docs/readme.txt", false, true},
      {"docs\\readme.txt", false, true},
      {"docs/old/readme.txt", false, false},
      {"docs/old/readme.txt", true, true},
      {"readme.txt", false, false},
      {"a.txt", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsExcluded(masks, c.name, c.recurse), c.excluded);
  }
  EXPECT_FALSE(IsExcluded({}, "a.tmp", true));
}

}  // namespace
}  // namespace qob
