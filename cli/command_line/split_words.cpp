/*
 * Splits a line into words by walking it once with a position, taking a quoted run or a
 * blank-delimited run at each step.
 */
#include "cli/command_line/split_words.h"

namespace qob {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    if (pos == text.size()) break;
    if (text[pos] == '"') {
      const std::size_t closing = text.find('"', pos + 1);
      // The closing quote ends the word even mid-text, so a quoted a followed directly by b gives
      // two words, and two adjacent quotes give an empty word.
      if (closing != std::string_view::npos) {
        words.emplace_back(text.substr(pos + 1, closing - pos - 1));
        pos = closing + 1;
        continue;
      }
    }
    // Without a closing quote the word is read as ordinary text, its opening quote included.
    const std::size_t start = pos;
    while (pos < text.size() && !IsBlank(text[pos])) ++pos;
    words.emplace_back(text.substr(start, pos - start));
  }
  return words;
}

}  // namespace qob
