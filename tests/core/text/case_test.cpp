#include "core/text/case.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/code_page.h"

namespace qob {
namespace {

TEST(CaseTest, CompareNoCaseOrdersFoldedText) {
  struct Case {
    std::string a, b;
    int expected;
  };
  const Case cases[] = {
      {"readme.TXT", "README.txt", 0},
      {"", "", 0},
      {"abc", "abd", -1},
      {"ABD", "abc", 1},
      {"ab", "abc", -1},  // a prefix sorts first
      {"abc", "AB", 1},
      {"a_b", "aab", -1},  // punctuation is compared, not ignored
      {"a1", "aa", -1},
      {"\xC3\x84rger", "\xC3\xA4RGER", 0},          // Ärger / äRGER
      {"\xCE\xA3\xCE\xB9", "\xCF\x83\xCE\xB9", 0},  // capital and small sigma
      {"\xCF\x82", "\xCF\x83", 0},                  // final and small sigma
      {"\xE2\x84\xAA", "k", 0},                     // Kelvin sign
      {"\xC3\xA4", "\xC3\xA5", -1},                 // ä before å
      {"\xC3\xA4", "z", 1},                         // non-ASCII letters after ASCII ones
      {"\xC3", "\xC3\x83", 1},                      // lone byte 0xC3 is not "Ã" (U+00C3)
      {"a\xFF", "A\xFF", 0},                        // invalid bytes equal themselves
      {"a\xFE", "a\xFF", -1},
      {"\xC3\xA4\xC3", "\xC3\x84\xE3", -1},  // and only themselves
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareNoCase(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareNoCase(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(CaseTest, CompareNoCaseNLooksAtTheFirstBytesOfEach) {
  EXPECT_EQ(CompareNoCaseN("docs\\a.txt", "DOCS\\b.txt", 5), 0);
  EXPECT_EQ(CompareNoCaseN("docs\\a.txt", "DOCS\\b.txt", 6), -1);
  EXPECT_EQ(CompareNoCaseN("ab", "abc", 2), 0);
  EXPECT_EQ(CompareNoCaseN("ab", "abc", 3), -1);
  EXPECT_EQ(CompareNoCaseN("\xC3\x84"
                           "x",
                           "\xC3\xA4y", 2),
            0);  // Ä and ä, then x and y unseen
  EXPECT_EQ(CompareNoCaseN("x", "y", 0), 0);
}

TEST(CaseTest, StartsWithNoCaseComparesWholeCharacters) {
  EXPECT_TRUE(StartsWithNoCase("__QOB_a12345", "__qob_"));
  EXPECT_TRUE(StartsWithNoCase("\xC3\x84rger\\x", "\xC3\xA4RGER\\"));
  EXPECT_TRUE(StartsWithNoCase("anything", ""));
  EXPECT_FALSE(StartsWithNoCase("__qo", "__qob_"));
  EXPECT_FALSE(StartsWithNoCase("docs\\", "doc\\"));
  // The Kelvin sign is three bytes, its small letter one: a byte count would go wrong.
  EXPECT_TRUE(StartsWithNoCase("kelvin", "\xE2\x84\xAA"));
  EXPECT_TRUE(
      StartsWithNoCase("\xE2\x84\xAA"
                       "elvin",
                       "KE"));
}

TEST(CaseTest, ToUpperAndToLowerChangeWholeCharactersAndKeepInvalidBytes) {
  EXPECT_EQ(ToUpper("readme.txt"), "README.TXT");
  EXPECT_EQ(ToLower("README.TXT"), "readme.txt");
  EXPECT_EQ(ToUpper("\xC3\xA4rger \xCF\x83"), "\xC3\x84RGER \xCE\xA3");
  EXPECT_EQ(ToLower("\xC3\x84RGER \xCE\xA3"), "\xC3\xA4rger \xCF\x83");
  // A lone lead byte, an overlong "/", a surrogate and a cut sequence pass unchanged.
  const std::string broken =
      "a\xC3"
      "b\xC0\xAF"
      "c\xED\xA0\x80"
      "d\xE2\x82";
  EXPECT_EQ(ToUpper(broken),
            "A\xC3"
            "B\xC0\xAF"
            "C\xED\xA0\x80"
            "D\xE2\x82");
  EXPECT_EQ(ToLower(ToUpper(broken)), broken);
}

TEST(CaseTest, ArchiveAndProgramTextAreTheSameUtf8) {
  const std::string name = "\xD0\xB4\xD0\xB0\xD0\xBD\xD0\xBD\xD1\x8B\\\xE6\x96\x87.txt";
  EXPECT_EQ(OemToAnsi(name), name);
  EXPECT_EQ(AnsiToOem(name), name);
}

}  // namespace
}  // namespace qob
