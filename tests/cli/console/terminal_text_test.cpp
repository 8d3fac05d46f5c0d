// Text made safe for the terminal: every control character and invalid byte becomes a
// visible escape, and everything else passes unchanged.

#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qob::test {
namespace {

TEST(TerminalTextTest, EscapesControlsAndInvalidBytesOnly) {
  struct Case {
    std::string Text;
    bool KeepLineBreaks;
    std::string Shown;
  };
  const Case cases[] = {
      {"plain docs\\a.txt", false, "plain docs\\a.txt"},
      {"\x1b]0;title\x07", false, "\\x1B]0;title\\x07"},
      {"a\nb\rc\td", false, "a\\nb\\rc\\td"},
      {"two\nlines\r", true, "two\nlines\\r"},
      {std::string("nul\0del\x7f", 8), false, "nul\\x00del\\x7F"},
      {"c1 \xc2\x80 \xc2\x9b \xc2\xa0", false, "c1 \\u0080 \\u009B \xc2\xa0"},  // U+00A0 is printable
      {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", false, "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"stray \x80, cut \xe2\x82, overlong \xc0\xaf", false,
       "stray \\x80, cut \\xE2\\x82, overlong \\xC0\\xAF"},
      {"surrogate \xed\xa0\x80, past the end \xf4\x90\x80\x80", false,
       "surrogate \\xED\\xA0\\x80, past the end \\xF4\\x90\\x80\\x80"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EscapeForTerminal(c.Text, c.KeepLineBreaks), c.Shown) << ::testing::PrintToString(c.Text);
}

// A backslash becomes "/" only between two name characters: "docs\deep\a.txt" becomes
// "docs/deep/a.txt" and "a\b" becomes "a/b". A backslash next to a space, at the end or before a
// comma is left as it is.
TEST(TerminalTextTest, BackslashesBetweenNamePartsBecomeSlashes) {
  const std::pair<std::string, std::string> cases[] = {
      {"CRC failed in docs\\deep\\a.txt", "CRC failed in docs/deep/a.txt"},
      {"docs\\a.txt: not extracted, in\\x is a symbolic link",
       "docs/a.txt: not extracted, in/x is a symbolic link"},
      {"\"a\\b\" \\ alone, \\x at a start, end\\", "\"a/b\" \\ alone, \\x at a start, end\\"},
      {"holds a \\, which", "holds a \\, which"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(WithSlashes(text), shown) << text;
}

}  // namespace
}  // namespace qob::test
