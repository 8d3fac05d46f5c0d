#pragma once
// Trimming the ends of lines read from list files, comments and typed input.

#include <string>
#include <string_view>

namespace qob {

// Removes trailing spaces, tabs, carriage returns and line feeds.
inline void TrimRight(std::string& text) {
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
}

// Removes trailing carriage returns and line feeds only: spaces at the end of a line
// can belong to a name or a password.
inline void TrimLineEnd(std::string& text) {
  text.erase(text.find_last_not_of("\r\n") + 1);
}

}  // namespace qob
