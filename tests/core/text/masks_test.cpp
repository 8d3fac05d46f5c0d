#include "core/text/masks.h"

#include <gtest/gtest.h>

#include <string>

namespace qob {
namespace {

TEST(MaskTest, MatchMaskFollowsTheWildcardAndDotRules) {
  struct Case {
    std::string mask, name;
    bool expected;
  };
  const Case cases[] = {
      {"*", "anything.at.all", true},
      {"*.*", "readme", true},
      {"*.*", "readme.txt", true},
      {"*.", "readme", true},
      {"*.", "readme.", true},
      {"*.", "readme.txt", false},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "readme", false},
      {"*.txt", ".txt", true},
      {"*.TXT", "notes.txt", true},
      {"*.txt", "notes.txtx", false},
      {"*.tx?", "notes.txt", true},
      {"*.t*", "a.b", false},
      {"*.t*", "a.b.tar", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"???", "ab", false},
      {"abc.*", "abc", true},
      {"abc.", "abc", true},
      {"abc.d", "abc", false},
      {"abc", "abc.txt", false},
      {"abc", "ab", false},
      {"[ab].txt", "a.txt", false},  // the bracket is an ordinary character
      {"[ab].txt", "[ab].txt", true},
      {"*.[ch]", "x.c", false},
      {"a*b*c", "axxbyyc", true},
      {"a*b*c", "axxbyy", false},
      {"*x*.", "ax.bxc", true},  // the first star must move on past the first "x"
      {"**.", "x.abc", true},
      {"*.", "x.abc", false},
      {"", "", true},
      {"", "a", false},
      // Characters are compared without case, whole UTF-8 characters at a time.
      {"*.TXT", "\xC3\x84RGER.txt", true},
      {"\xC3\xA4rger.txt", "\xC3\x84RGER.TXT", true},
      {"?rger.txt", "\xC3\x84rger.txt", true},  // one character, two bytes
      {"??rger.txt", "\xC3\x84rger.txt", false},
      {"\xC3\xA4*", "\xC3\xA5x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchMask(c.mask, c.name), c.expected) << "mask " << c.mask << " name " << c.name;
  }
}

TEST(MaskTest, ManyStarsDoNotMakeMatchingExponential) {
  const std::string name(600, 'a');
  std::string mask;
  for (int i = 0; i < 12; ++i) mask += "*a";
  EXPECT_FALSE(MatchMask(mask + "*b", name));
  EXPECT_TRUE(MatchMask(mask + "*", name));
  EXPECT_TRUE(MatchMask(mask, name));
}

TEST(MaskTest, CompareWithMaskAppliesThePathMode) {
  struct Case {
    std::string mask, name;
    int mode;
    bool recurse;
    bool expected;
  };
  const Case cases[] = {
      {"docs\\*.txt", "docs\\sub\\a.txt", MASK_FOLDER_TREE, false, true},
      {"docs\\*.txt", "docs\\sub\\a.txt", MASK_SAME_FOLDER, false, false},
      {"docs\\*.txt", "docs\\sub\\a.txt", MASK_NAME_ONLY, false, true},
      {"docs\\*.txt", "DOCS\\a.txt", MASK_SAME_FOLDER, false, true},
      {"docs\\*.txt", "other\\a.txt", MASK_FOLDER_TREE, false, false},
      {"doc\\*.txt", "docs\\a.txt", MASK_FOLDER_TREE, false, false},  // folder names are whole
      {"*.txt", "any\\where\\a.txt", MASK_FOLDER_TREE, false, true},
      {"*.txt", "any\\a.txt", MASK_SAME_FOLDER, false, false},
      // Without wildcards the folder must be the same, unless the command recurses.
      {"docs\\a.txt", "docs\\sub\\a.txt", MASK_FOLDER_TREE, false, false},
      {"docs\\a.txt", "docs\\sub\\a.txt", MASK_FOLDER_TREE, true, true},
      {"docs\\a.txt", "DOCS\\a.TXT", MASK_FOLDER_TREE, false, true},
      // Drive prefixes belong to neither part.
      {"C:docs\\*.txt", "docs\\a.txt", MASK_SAME_FOLDER, false, true},
      {"c:*.txt", "d:a.txt", MASK_SAME_FOLDER, false, true},
      {"\xC3\xA4rger\\*", "\xC3\x84RGER\\sub\\x", MASK_FOLDER_TREE, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareWithMask(c.mask, c.name, c.mode, c.recurse), c.expected)
        << "mask " << c.mask << " name " << c.name << " mode " << c.mode << " recurse " << c.recurse;
  }
}

TEST(MaskTest, TemporaryFilesOfTheProgramNeverMatch) {
  for (const char* name : {"__qob_a1B2c3", "dir\\__QOB_x", "__Qob_"}) {
    for (int mode : {MASK_NAME_ONLY, MASK_SAME_FOLDER, MASK_FOLDER_TREE}) {
      for (const char* mask : {"*", "*.*", "__qob_*", name}) {
        EXPECT_FALSE(CompareWithMask(mask, name, mode, true)) << mask << " " << name << " " << mode;
      }
    }
  }
  EXPECT_TRUE(CompareWithMask("*", "__qob", MASK_NAME_ONLY, false));
  EXPECT_TRUE(CompareWithMask("*", "__qob_\\inside.txt", MASK_NAME_ONLY, false));
}

}  // namespace
}  // namespace qob
