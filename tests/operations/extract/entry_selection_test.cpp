#include "operations/extract/entry_selection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qob {
namespace {

TEST(IsSelected, MasksSelectByNameAndFolder) {
  struct Case {
    std::vector<std::string> Masks;
    std::string Entry;
    bool Selected;
  };
  const Case cases[] = {
      {{"*.txt"}, "a.txt", true},
      {{"*.txt"}, "docs\\deep\\a.txt", true},  // wildcards reach every folder
      {{"*.txt"}, "a.TXT", false},             // case counts, in names and folders
      {{"readme"}, "README", false},
      {{"*.txt"}, "a.bin", false},
      {{"docs\\*"}, "docs\\a.bin", true},
      {{"docs/*"}, "docs\\sub\\a.bin", true},  // "/" in masks is a separator too
      {{"docs\\*"}, "docsold\\a.bin", false},
      {{"docs\\*"}, "a.bin", false},
      {{"a.txt"}, "a.txt", true},
      {{"a.txt"}, "sub\\a.txt", false},  // a plain name only in the folder it names
      {{"sub\\a.txt"}, "SUB\\a.txt", false},
      {{"sub\\a.txt"}, "sub\\a.txt", true},
      {{"sub\\a.txt"}, "sub\\deeper\\a.txt", false},
      {{"docs"}, "docs", true},
      {{"x.bin", "a.txt"}, "a.txt", true},
      {{}, "a.txt", false},
  };
  for (const Case& c : cases) {
    CommandData command;
    for (const std::string& mask : c.Masks) command.FileMasks.Add(mask);
    EXPECT_EQ(IsSelected(command, c.Entry), c.Selected)
        << c.Entry << " with " << (c.Masks.empty() ? "" : c.Masks[0]);
  }
}

TEST(IsSelected, ExclusionMasksWin) {
  CommandData command;
  command.FileMasks.Add("*");
  command.ExclusionMasks.Add("*.tmp");
  command.ExclusionMasks.Add("build/*");
  command.ExclusionMasks.Add("notes.txt");
  EXPECT_FALSE(IsSelected(command, "x.tmp"));
  EXPECT_FALSE(IsSelected(command, "a\\b\\x.tmp"));
  EXPECT_FALSE(IsSelected(command, "build\\sub\\x.o"));
  EXPECT_FALSE(IsSelected(command, "src\\build\\x.o"));  // folder masks at any depth
  EXPECT_TRUE(IsSelected(command, "src\\rebuild\\x.o"));
  EXPECT_FALSE(IsSelected(command, "notes.txt"));
  EXPECT_TRUE(IsSelected(command, "docs\\notes.txt"));  // a plain exclusion names one folder
  command.RecurseMode = RECURSE_ALWAYS;
  EXPECT_FALSE(IsSelected(command, "docs\\notes.txt"));
}

}  // namespace
}  // namespace qob
