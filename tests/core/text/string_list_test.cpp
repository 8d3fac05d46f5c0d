/*
 * Checks StringList and the two trim helpers. StringList keeps added strings in order and hands
 * them out one at a time through Next. It also keeps a wildcard flag that any added mask sets and
 * Reset clears.
 */
#include "core/text/string_list.h"

#include <gtest/gtest.h>

#include "core/text/trim.h"

namespace qob {
namespace {

TEST(StringListTest, WildcardFlagFollowsTheAddedStrings) {
  StringList list;
  list.Add("readme.txt");
  list.Add("[ab].txt");
  EXPECT_FALSE(list.HasWildcards());
  list.Add("docs\\*.txt");
  EXPECT_TRUE(list.HasWildcards());
  list.Add("plain");
  EXPECT_TRUE(list.HasWildcards());  // stays set
  list.Reset();
  EXPECT_FALSE(list.HasWildcards());
  EXPECT_EQ(list.Count(), 0u);
  list.Add("a?");
  EXPECT_TRUE(list.HasWildcards());
}

// Add returns each string's index. An empty string is an element of its own, and the end is marked
// by std::nullopt rather than by an empty result.
TEST(StringListTest, NextWalksTheStringsInOrderUntilRewound) {
  StringList list;
  EXPECT_EQ(list.Add("one"), 0u);
  EXPECT_EQ(list.Add(""), 1u);
  EXPECT_EQ(list.Add("three"), 2u);
  EXPECT_EQ(list.Next(), "one");
  EXPECT_EQ(list.Next(), "");
  EXPECT_EQ(list.Next(), "three");
  EXPECT_EQ(list.Next(), std::nullopt);
  list.Rewind();
  EXPECT_EQ(list.Next(), "one");
  list.Reset();
  EXPECT_EQ(list.Next(), std::nullopt);
}

// TrimLineEnd drops only trailing CR and LF characters, and TrimRight drops every trailing
// whitespace character. Neither touches line breaks inside the text.
TEST(TrimTest, TrimRightAndTrimLineEnd) {
  std::string line = "name \t\r\n";
  TrimLineEnd(line);
  EXPECT_EQ(line, "name \t");
  TrimRight(line);
  EXPECT_EQ(line, "name");
  std::string blank = " \r\n\t";
  TrimRight(blank);
  EXPECT_EQ(blank, "");
  std::string crlf = "\r\n\r\n";
  TrimLineEnd(crlf);
  EXPECT_EQ(crlf, "");
  std::string inner = "a\r\nb";
  TrimRight(inner);
  EXPECT_EQ(inner, "a\r\nb");
}

}  // namespace
}  // namespace qob
