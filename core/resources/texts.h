#pragma once
// Every text the program shows is a numbered entry of the string table
// (resources/texts/en.txt). A translation catalog in the same form, installed at
// start-up, replaces the texts it holds; the built-in text stands in for any number
// the translation lacks, so a partial translation never shows blanks.

#include <cstdint>
#include <string>
#include <string_view>
#include <concepts>
#include <type_traits>
#include <vector>

namespace qob {

// The text with this number; empty when no text has it. errno is left as it was, so a
// text can be loaded between a failing call and the report of its error.
std::string LoadText(int number);

// Reads a translation catalog and makes it replace the built-in texts. Returns false,
// leaving the texts as they were, when the file cannot be read. Called once at start-up,
// before any operation runs.
bool InstallTranslation(const std::string& path);

// Drops an installed translation (tests, and a language switch in the settings).
void RemoveTranslation();

// One argument of a formatted text: a string, a whole number or a character.
class TextArg {
public:
  enum class Kind { String, Signed, Unsigned, Character };

  TextArg(std::string_view text) : ArgKind(Kind::String), String(text) {}
  TextArg(const char* text) : ArgKind(Kind::String), String(text ? text : "") {}
  TextArg(const std::string& text) : ArgKind(Kind::String), String(text) {}
  template <std::integral T>
  TextArg(T value) {
    if constexpr (std::is_same_v<T, char>) {
      ArgKind = Kind::Character;
      Signed = value;
    } else if constexpr (std::is_signed_v<T>) {
      ArgKind = Kind::Signed;
      Signed = value;
    } else {
      ArgKind = Kind::Unsigned;
      Unsigned = value;
    }
  }

  Kind ArgKind = Kind::Signed;
  std::string_view String;
  std::int64_t Signed = 0;
  std::uint64_t Unsigned = 0;
};

// Expands the printf-style placeholders of a text (%s %d %u %c %ld %lu %lX %x %X %%).
// Texts may come from a translation file, so a placeholder without a matching argument
// expands to nothing and a type mismatch is converted, never read from the wrong place.
// Line breaks inside a string argument come out as "\n" and "\r": only the text itself
// breaks a message into lines.
std::string FormatText(std::string_view format, const std::vector<TextArg>& args);

// LoadText(number) formatted with the arguments.
std::string Text(int number, const std::vector<TextArg>& args = {});

// Parses the string table's file form: lines "<number><TAB><text>", with \n, \t, \"
// and \\ escapes in the text; empty lines and lines starting with '#' are skipped.
// Malformed lines are skipped too.
std::vector<std::pair<int, std::string>> ParseTextTable(std::string_view content);

}  // namespace qob
