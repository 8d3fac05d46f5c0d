#include "core/text/case.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>

#include "core/text/utf8.h"

namespace qob {

namespace {

// The character tables of "C.UTF-8", made once. Should the C library lack that locale,
// only ASCII letters change case, which still keeps every comparison consistent.
locale_t Utf8Tables() {
  static const locale_t tables = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return tables;
}

char32_t Upper(char32_t c) {
  if (IsInvalidUtf8Byte(c)) return c;
  if (locale_t tables = Utf8Tables())
    return static_cast<char32_t>(towupper_l(static_cast<wint_t>(c), tables));
  return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

char32_t Lower(char32_t c) {
  if (IsInvalidUtf8Byte(c)) return c;
  if (locale_t tables = Utf8Tables())
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), tables));
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

std::string MapCharacters(std::string_view text, char32_t (*map)(char32_t)) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) AppendUtf8(result, map(DecodeUtf8(text, position)));
  return result;
}

}  // namespace

// Lower case of the upper case: letters with two lower forms ("σ" and "ς") or a second
// upper form (the Kelvin sign) meet in one character.
char32_t FoldCase(char32_t c) {
  return Lower(Upper(c));
}

int CompareNoCase(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = FoldCase(DecodeUtf8(a, i));
    const char32_t y = FoldCase(DecodeUtf8(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

int CompareNoCaseN(std::string_view a, std::string_view b, std::size_t n) {
  return CompareNoCase(a.substr(0, std::min(n, a.size())), b.substr(0, std::min(n, b.size())));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  std::size_t i = 0, j = 0;
  while (j < prefix.size()) {
    if (i >= text.size()) return false;
    if (FoldCase(DecodeUtf8(text, i)) != FoldCase(DecodeUtf8(prefix, j))) return false;
  }
  return true;
}

std::string ToUpper(std::string_view text) {
  return MapCharacters(text, Upper);
}

std::string ToLower(std::string_view text) {
  return MapCharacters(text, Lower);
}

}  // namespace qob
