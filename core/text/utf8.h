#pragma once
// Reading and writing UTF-8 one character at a time. Names come from archives and file
// systems that do not promise valid UTF-8, so a byte that does not start a well-formed
// sequence is returned as a character of its own, distinct from every real code point:
// text functions then treat it as itself and a round trip keeps it unchanged.

#include <cstddef>
#include <string>
#include <string_view>

namespace qob {

// Invalid bytes decode to this base plus the byte value, above the last code point.
inline constexpr char32_t kInvalidUtf8Base = 0x110000;

inline bool IsInvalidUtf8Byte(char32_t c) {
  return c >= kInvalidUtf8Base;
}

// Decodes the character at text[position] and moves position past it. Overlong forms,
// surrogates, values above U+10FFFF and cut sequences decode as one invalid byte.
// position must be less than text.size().
char32_t DecodeUtf8(std::string_view text, std::size_t& position);

// Appends c in UTF-8; an invalid-byte character is appended as that raw byte.
void AppendUtf8(std::string& out, char32_t c);

// The text decoded into characters, each passed through map.
template <typename Map>
std::u32string DecodeUtf8All(std::string_view text, Map map) {
  std::u32string result;
  result.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) result.push_back(map(DecodeUtf8(text, position)));
  return result;
}

}  // namespace qob
