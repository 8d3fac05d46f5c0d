#pragma once
// Case-insensitive comparison and case conversion of UTF-8 text. Every function works on
// whole characters, never on single bytes of a multi-byte character, and uses fixed
// UTF-8 character tables rather than the process's global locale, so that a mask typed
// by the user selects the same names whatever locale the program was started in.

#include <cstddef>
#include <string>
#include <string_view>

namespace qob {

// The character as compared without case: "Ä" and "ä", "Σ", "σ" and "ς" fold alike.
// Invalid-byte characters (utf8.h) fold to themselves.
char32_t FoldCase(char32_t c);

// -1, 0 or 1: the order of a and b with case ignored. Equal results are what callers
// rely on; the order is that of the folded characters' code points (so punctuation and
// digits sort before letters), invalid bytes after every character.
int CompareNoCase(std::string_view a, std::string_view b);

// CompareNoCase over the first n bytes of each text, n being measured as callers
// measure texts (size()). Use StartsWithNoCase to test a prefix.
int CompareNoCaseN(std::string_view a, std::string_view b, std::size_t n);

// Whether text begins with prefix, case ignored, compared character by character (a
// character and its other case may differ in UTF-8 length).
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// The text with every character in upper or lower case; invalid bytes are kept.
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

}  // namespace qob
