/*
 * Inserts CR before each lone LF: "a\nb\r\n" becomes "a\r\nb\r\n".
 */
#include "formats/shell/comment_text.h"

namespace qob {

std::string WithCrLfLineEnds(std::string_view text) {
  std::string result;
  result.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) result += '\r';
    result += text[i];
  }
  return result;
}

}  // namespace qob
