#include "cli/command_line/split_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qob {
namespace {

TEST(SplitCommandLineTest, BlanksTabsAndQuotesMakeTheWords) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"x  arc.qob\tdest/", {"x", "arc.qob", "dest/"}},
      {"  -y  ", {"-y"}},
      {"a \"my archive.qob\" \"two words.txt\"", {"a", "my archive.qob", "two words.txt"}},
      // The closing quote ends the word: what follows it is the next word.
      {"\"a b\"c", {"a b", "c"}},
      {"\"\" x", {"", "x"}},
      // A quote inside a word is an ordinary character.
      {"-p\"my pass\"", {"-p\"my", "pass\""}},
      // A quote without a partner starts an ordinary word and stays in it.
      {"x \"unclosed word", {"x", "\"unclosed", "word"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitCommandLine(c.text), c.words);
  }
}

}  // namespace
}  // namespace qob
