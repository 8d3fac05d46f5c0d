/*
 * Tests the mask matching. MatchMask matches one name against a mask with "*" and "?", its dot
 * rules and exact case, and treats each UTF-8 character as one character. CompareWithMask adds a
 * path mode (name only, same folder or folder tree) and a recursion flag over backslash-separated
 * paths, ignoring drive prefixes. MatchesExclusion decides whether a path lies under an exclusion
 * mask, including everything below a matched folder. Names carrying the program's temporary prefix
 * never match CompareWithMask.
 */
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
  // Dot rules as the cases show them: "*.*" also matches a name with no dot, "*." matches only
  // names without an extension, and "abc.*" and "abc." both match "abc".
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
      {"*.TXT", "notes.txt", false},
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
      // Case counts, as in the names of Linux files; characters are whole UTF-8 characters.
      {"a.txt", "A.txt", false},
      {"readme", "README", false},
      {"*.txt", "\xC3\x84RGER.txt", true},
      {"\xC3\xA4rger.txt", "\xC3\x84rger.txt", false},
      {"\xC3\x84rger.txt", "\xC3\x84rger.txt", true},
      {"?rger.txt", "\xC3\x84rger.txt", true},  // one character, two bytes
      {"??rger.txt", "\xC3\x84rger.txt", false},
      {"\xC3\xA4*", "\xC3\xA5x", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchMask(c.mask, c.name), c.expected) << "mask " << c.mask << " name " << c.name;
  }
}

// With 600 "a"s and thirteen stars, a matcher that retried every way to place the stars would try
// so many that it would not finish. The "*b" case must fail, because the name has no "b".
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
  // FOLDER_TREE accepts the mask's folder and anything below it, SAME_FOLDER needs that exact
  // folder, and NAME_ONLY ignores folders. Folder names compare with exact case.
  const Case cases[] = {
      {"docs\\*.txt", "docs\\sub\\a.txt", MASK_FOLDER_TREE, false, true},
      {"docs\\*.txt", "docs\\sub\\a.txt", MASK_SAME_FOLDER, false, false},
      {"docs\\*.txt", "docs\\sub\\a.txt", MASK_NAME_ONLY, false, true},
      {"docs\\*.txt", "DOCS\\a.txt", MASK_SAME_FOLDER, false, false},
      {"docs\\*.txt", "other\\a.txt", MASK_FOLDER_TREE, false, false},
      {"doc\\*.txt", "docs\\a.txt", MASK_FOLDER_TREE, false, false},  // folder names are whole
      {"*.txt", "any\\where\\a.txt", MASK_FOLDER_TREE, false, true},
      {"*.txt", "any\\a.txt", MASK_SAME_FOLDER, false, false},
      // Without wildcards the folder must be the same, unless the command recurses.
      {"docs\\a.txt", "docs\\sub\\a.txt", MASK_FOLDER_TREE, false, false},
      {"docs\\a.txt", "docs\\sub\\a.txt", MASK_FOLDER_TREE, true, true},
      {"docs\\a.txt", "DOCS\\a.txt", MASK_FOLDER_TREE, false, false},
      {"docs\\a.txt", "docs\\a.TXT", MASK_FOLDER_TREE, false, false},
      // Drive prefixes belong to neither part.
      {"C:docs\\*.txt", "docs\\a.txt", MASK_SAME_FOLDER, false, true},
      {"c:*.txt", "d:a.txt", MASK_SAME_FOLDER, false, true},
      {"\xC3\xA4rger\\*", "\xC3\x84rger\\sub\\x", MASK_FOLDER_TREE, false, false},
      {"\xC3\x84rger\\*", "\xC3\x84rger\\sub\\x", MASK_FOLDER_TREE, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareWithMask(c.mask, c.name, c.mode, c.recurse), c.expected)
        << "mask " << c.mask << " name " << c.name << " mode " << c.mode << " recurse " << c.recurse;
  }
}

TEST(MaskTest, AnExclusionLeavesOutTheTreeBelowWhatItMatches) {
  struct Case {
    std::string mask, name;
    bool recurse;
    bool excluded;
  };
  // A plain name matches the path's first part and everything below it, and at deeper levels it
  // matches only when recursing. "*\\c.txt" needs at least one folder, and a leading backslash
  // anchors the mask at the root.
  const Case cases[] = {
      {"node_modules", "node_modules", false, true},
      {"node_modules", "node_modules\\lib\\a.js", false, true},
      {"node_modules", "src\\node_modules\\lib\\a.js", true, true},
      {"node_modules", "src\\node_modules\\a.js", false,
       false},  // a plain name: every folder only when recursing
      {"node_modules", "src\\node_modules_old\\a.js", true, false},
      {"Node_modules", "node_modules\\a.js", true, false},
      // Masks with folders match their parts at any depth.
      {"*\\c.txt", "a\\b\\c.txt", false, true},
      {"*\\c.txt", "c.txt", true, false},
      {"*\\node_modules\\*", "a\\b\\node_modules\\x\\y.js", false, true},
      {"*\\node_modules\\*", "a\\node_modules", true, false},
      {"build\\*", "src\\build\\x.o", false, true},
      {"build\\*", "src\\rebuild\\x.o", false, false},
      // From the root, one place only.
      {"\\top\\*", "\\top\\a", false, true},
      {"\\top\\*", "\\x\\top\\a", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesExclusion(c.mask, c.name, c.recurse), c.excluded)
        << "mask " << c.mask << " name " << c.name << " recurse " << c.recurse;
  }
}

TEST(MaskTest, TemporaryFilesOfTheProgramNeverMatch) {
  for (const char* name : {"__qob_a1B2c3", "dir\\__QOB_x", "__Qob_"}) {
    for (int mode : {MASK_NAME_ONLY, MASK_SAME_FOLDER, MASK_FOLDER_TREE}) {
      // Not even a mask equal to the name matches it, in any mode, with recursion on and the
      // prefix in any case.
      for (const char* mask : {"*", "*.*", "__qob_*", name}) {
        EXPECT_FALSE(CompareWithMask(mask, name, mode, true)) << mask << " " << name << " " << mode;
      }
    }
  }
  // "__qob" lacks the underscore, and in NAME_ONLY mode only the last path part is checked, so
  // both names match.
  EXPECT_TRUE(CompareWithMask("*", "__qob", MASK_NAME_ONLY, false));
  EXPECT_TRUE(CompareWithMask("*", "__qob_\\inside.txt", MASK_NAME_ONLY, false));
}

}  // namespace
}  // namespace qob
