/*
 * Checks the path helpers on Windows-style names. They split off the name part after a folder
 * separator or drive colon, replace an extension, and split a mask into folder and name with a
 * wildcard flag. They also read drive numbers and switch characters, and strip the root and
 * leading dot components from a stored name. Each table row is checked on its own, and its input
 * goes into the failure message.
 */
#include "core/text/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace qob {
namespace {

// The name part starts after the last backslash or after a drive colon, so a path ending in a
// separator has an empty name.
TEST(PathsTest, NameOfTakesThePartAfterTheFolderOrDrive) {
  EXPECT_EQ(NameOf("dir\\sub\\file.txt"), "file.txt");
  EXPECT_EQ(NameOf("C:file.txt"), "file.txt");
  EXPECT_EQ(NameOf("C:\\dir\\"), "");
  EXPECT_EQ(NameOf("file.txt"), "file.txt");
  EXPECT_EQ(NameOf("1:file"), "1:file");  // only a letter makes a drive
  EXPECT_EQ(NameOf(""), "");
}

// Only a dot inside the name part counts. In "dir.old\\name" the dot is in the folder, so the
// extension is appended instead. Both slash kinds end the folder, and a path ending in a separator
// gets just ".qob" added.
TEST(PathsTest, ReplaceExtensionTouchesOnlyTheNamePart) {
  struct Case {
    std::string path, extension, expected;
  };
  const Case cases[] = {
      {"a.exe", "qob", "a.qob"},
      {"dir.old\\name", "qob", "dir.old\\name.qob"},
      {"/home/u/dir.old/name", "qob", "/home/u/dir.old/name.qob"},
      {"/home/u/arc.part.exe", "qob", "/home/u/arc.part.qob"},
      {"name.", "qob", "name.qob"},
      {"C:x.y", "qob", "C:x.qob"},
      {"C:x", "qob", "C:x.qob"},
      {"dir\\", "qob", "dir\\.qob"},
      {"a.qob", "exe", "a.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceExtension(c.path, c.extension), c.expected) << c.path;
}

// Path keeps its trailing separator, and with skipDrive a leading "C:" is dropped from it.
// Brackets do not count as wildcards while "*" and "?" do, in the folder as well as the name.
TEST(PathsTest, SplitMaskSeparatesFolderAndName) {
  struct Case {
    std::string mask;
    bool skipDrive;
    std::string path, name;
    bool wildcards;
  };
  const Case cases[] = {
      {"docs\\*.txt", false, "docs\\", "*.txt", true},
      {"C:\\docs\\a.txt", true, "\\docs\\", "a.txt", false},
      {"C:\\docs\\a.txt", false, "C:\\docs\\", "a.txt", false},
      {"C:a?", true, "", "a?", true},
      {"C:a?", false, "C:", "a?", true},
      {"do*s\\a.txt", false, "do*s\\", "a.txt", true},  // a wildcard in the folder counts
      {"[ab].txt", false, "", "[ab].txt", false},
      {"", true, "", "", false},
  };
  for (const Case& c : cases) {
    const MaskParts parts = SplitMask(c.mask, c.skipDrive);
    EXPECT_EQ(parts.Path, c.path) << c.mask;
    EXPECT_EQ(parts.Name, c.name) << c.mask;
    EXPECT_EQ(parts.Wildcards, c.wildcards) << c.mask;
  }
}

// DriveNumber counts from 0 for A in either letter case, so "d:" gives 3. A missing colon or a
// character that is not a letter gives -1.
TEST(PathsTest, DriveNumberAndSwitchCharacters) {
  EXPECT_EQ(DriveNumber("d:\\x"), 3);
  EXPECT_EQ(DriveNumber("A:"), 0);
  EXPECT_EQ(DriveNumber("z:"), 25);
  EXPECT_EQ(DriveNumber("\\x"), -1);
  EXPECT_EQ(DriveNumber("d"), -1);
  EXPECT_EQ(DriveNumber("@:"), -1);
  EXPECT_TRUE(IsSwitchChar('-'));
  EXPECT_TRUE(IsSwitchChar('/'));
  EXPECT_FALSE(IsSwitchChar('\\'));
  EXPECT_TRUE(HasWildcards("a?"));
  EXPECT_FALSE(HasWildcards("[a]"));
}

// Drive prefixes go, as do server and share of a "\\\\server\\share" name, leading separators of
// either kind, and leading "." or ".." components. A component that only starts with dots, as
// "..hidden" or "...", stays.
TEST(PathsTest, StripRootPrefixLeavesANameBelowTheDestination) {
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {"C:\\dir\\f", "dir\\f"},
      {"c:dir\\f", "dir\\f"},
      {"..\\..\\a\\b", "a\\b"},
      {"\\\\server\\share\\d\\f", "d\\f"},
      {"\\\\server\\share", ""},
      {"\\\\server", ""},
      {".hidden", ".hidden"},
      {"..hidden\\x", "..hidden\\x"},
      {"\\.hidden", ".hidden"},
      {"./.x", ".x"},
      {"/..\\x", "x"},
      {"\\/.\\../x\\y", "x\\y"},
      {"/etc/passwd", "etc/passwd"},
      {"C:/..\\x", "x"},
      {"a\\..\\b", "a\\..\\b"},  // inner ".." components are removed by the extractor
      {"..", ""},
      {"\\..", ""},
      {"C:.", ""},
      {"...", "..."},
      {"plain", "plain"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripRootPrefix(c.name), c.expected) << c.name;
}

}  // namespace
}  // namespace qob
