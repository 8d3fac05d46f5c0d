#pragma once
// The text form of the settings file: "[Section]" headers and "name=value" lines, with
// "/" between the levels of a section name. Values before the first header belong to
// the program's own section (the empty name). Lines the program does not understand
// (comments, blank lines, hand-written mistakes) are kept as they are when the file is
// written back, and a value keeps its place in the file when it changes.
//
// Values are stored as text with escapes, so that any string survives: "\\" is a
// backslash and "\xHH" any byte; control characters, and blanks at either end of the
// value (which reading trims), are always written escaped. A backslash that starts no
// escape is read as itself, so a hand-typed "C:\temp" stays as typed.

#include <string>
#include <string_view>
#include <vector>

namespace qob {

class IniDocument {
public:
  static IniDocument Parse(std::string_view content);
  std::string Serialize() const;

  // The value, or nullptr when the section or the value is missing. When a hand-edited
  // file names a value twice, the first one counts.
  const std::string* Find(std::string_view section, std::string_view name) const;

  // True when the section has a header, or one of its sub-sections has: like a key of a
  // tree, a section exists when anything below it does.
  bool HasSection(std::string_view section) const;
  bool HasSubsections(std::string_view section) const;

  // Sets the value, adding the section and the value line when missing. Names that the
  // file cannot hold (see IsValidSectionName, IsValidValueName) change nothing; the
  // result tells whether the document changed.
  bool Set(std::string_view section, std::string_view name, std::string_view value);
  // Removes every line of the value; false when there was none.
  bool Erase(std::string_view section, std::string_view name);
  // Removes the section's header and lines (not its sub-sections); false when absent.
  bool EraseSection(std::string_view section);

  // Section names: no control characters, no blanks at either end (the empty name is the
  // program's own section). Value names: not empty, no "=" and no control characters, no
  // blanks at either end, and not starting with "[", ";" or "#".
  static bool IsValidSectionName(std::string_view name);
  static bool IsValidValueName(std::string_view name);

  static std::string EscapeValue(std::string_view value);
  static std::string UnescapeValue(std::string_view stored);

private:
  struct Line {
    std::string Raw;  // the line as it stands in the file
    bool IsValue = false;
    std::string Name;   // for value lines
    std::string Value;  // unescaped
  };
  struct Section {
    std::string Name;
    std::vector<Line> Lines;
  };

  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;
  Section& AddSection(std::string_view name);

  // Sections[0] is always the program's own section, whose lines come before any header.
  std::vector<Section> Sections{Section{}};
};

}  // namespace qob
