/*
 * Keeps an INI file as sections of lines, each line holding its raw text, so Serialize writes
 * comments, blank lines and unrecognised lines back unchanged. Sections.front() holds the lines
 * before any header and is written without one. Parse gives each "name=value" line its name and
 * unescaped value, while Set and Erase rewrite or remove only the lines of the value they name.
 * Values pass through EscapeValue on the way in and UnescapeValue on the way out, so leading
 * blanks, trailing blanks and control characters survive the trimming done by Parse.
 */
#include "core/settings/ini_document.h"

#include <algorithm>

namespace qob {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
// Bytes below the space character, and DEL.
bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7f;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string HeaderLine(std::string_view name) {
  return "[" + std::string(name) + "]";
}

}  // namespace

// Doubles each backslash and writes control characters, plus a blank in the first or last
// position, as \xHH, because Parse trims blanks at the value's edges; " a" is stored as "\x20a".
std::string IniDocument::EscapeValue(std::string_view value) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(value[i]);
    bool atEdge = i == 0 || i + 1 == value.size();
    if (c == '\\') {
      out += "\\\\";
    } else if (IsControl(c) || (atEdge && IsBlank(static_cast<char>(c)))) {
      out += "\\x";
      out += HEX[c >> 4];
      out += HEX[c & 0x0f];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The inverse of EscapeValue; a backslash that is followed by neither a second backslash nor x and
// two hex digits stays as it is, so "\x4" at the end of the text comes back unchanged.
std::string IniDocument::UnescapeValue(std::string_view stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\\' && i + 1 < stored.size()) {
      if (stored[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
      if (stored[i + 1] == 'x' && i + 3 < stored.size()) {
        int high = HexDigit(stored[i + 2]);
        int low = HexDigit(stored[i + 3]);
        if (high >= 0 && low >= 0) {
          out += static_cast<char>(high * 16 + low);
          i += 3;
          continue;
        }
      }
    }
    out += stored[i];
  }
  return out;
}

// The empty name is allowed and means the leading unnamed section; blanks at the edges are refused
// because Parse trims header names.
bool IniDocument::IsValidSectionName(std::string_view name) {
  if (HasControl(name)) return false;
  return name.empty() || (!IsBlank(name.front()) && !IsBlank(name.back()));
}

bool IniDocument::IsValidValueName(std::string_view name) {
  if (name.empty() || HasControl(name) || name.find('=') != std::string_view::npos) return false;
  if (IsBlank(name.front()) || IsBlank(name.back())) return false;
  // A name starting with these characters would be read back by Parse as a header or a comment.
  return name.front() != '[' && name.front() != ';' && name.front() != '#';
}

IniDocument IniDocument::Parse(std::string_view content) {
  IniDocument document;
  // Lines before the first header belong to the unnamed front section.
  Section* current = &document.Sections.front();
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view raw = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);  // a file saved with CR LF

    std::string_view text = Trim(raw);
    // The header's raw text is not kept: Serialize writes it back as "[name]", so blanks inside
    // the brackets are lost.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      std::string_view name = Trim(text.substr(1, text.size() - 2));
      // A repeated header continues the section it names.
      current = document.FindSection(name);
      if (current == nullptr) {
        document.Sections.push_back(Section{std::string(name), {}});
        current = &document.Sections.back();
      }
      continue;
    }
    // Every line that is not a header is kept with its raw, untrimmed text, whether or not it is a
    // value.
    Line line;
    line.Raw = raw;
    std::size_t equals = text.find('=');
    if (!text.empty() && text.front() != ';' && text.front() != '#' && equals != std::string_view::npos) {
      std::string_view name = Trim(text.substr(0, equals));
      // A line such as "=x", with no name before the equals sign, stays a plain line.
      if (!name.empty()) {
        line.IsValue = true;
        line.Name = name;
        line.Value = UnescapeValue(Trim(text.substr(equals + 1)));
      }
    }
    current->Lines.push_back(std::move(line));
  }
  return document;
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Section& section : Sections) {
    if (&section != &Sections.front()) out += HeaderLine(section.Name) + "\n";
    for (const Line& line : section.Lines) out += line.Raw + "\n";
  }
  return out;
}

IniDocument::Section* IniDocument::FindSection(std::string_view name) {
  for (Section& section : Sections)
    if (section.Name == name) return &section;
  return nullptr;
}

const IniDocument::Section* IniDocument::FindSection(std::string_view name) const {
  // Shares the search with the non-const overload, which changes nothing.
  return const_cast<IniDocument*>(this)->FindSection(name);
}

IniDocument::Section& IniDocument::AddSection(std::string_view name) {
  // Keep a blank line between sections, as a person writing the file would.
  Section& previous = Sections.back();
  // A blank line is added when the last section has no lines or ends in a line that is not blank,
  // but not when the document is still entirely empty.
  bool documentEmpty = Sections.size() == 1 && previous.Lines.empty();
  if (!documentEmpty && (previous.Lines.empty() || !Trim(previous.Lines.back().Raw).empty()))
    previous.Lines.emplace_back();
  Sections.push_back(Section{std::string(name), {}});
  return Sections.back();
}

const std::string* IniDocument::Find(std::string_view section, std::string_view name) const {
  const Section* found = FindSection(section);
  if (found == nullptr) return nullptr;
  // The first matching line wins; Set removes any later copies when it writes the name.
  for (const Line& line : found->Lines)
    if (line.IsValue && line.Name == name) return &line.Value;
  return nullptr;
}

bool IniDocument::HasSubsections(std::string_view section) const {
  // The front section is skipped. For "a", only names such as "a/b" count, not "ab"; an empty name
  // is true as soon as any named section exists.
  return std::any_of(Sections.begin() + 1, Sections.end(), [&](const Section& s) {
    return section.empty() ||
           (s.Name.size() > section.size() && s.Name.starts_with(section) && s.Name[section.size()] == '/');
  });
}

bool IniDocument::HasSection(std::string_view section) const {
  // A section that holds only subsections still counts as present.
  return FindSection(section) != nullptr || HasSubsections(section);
}

bool IniDocument::Set(std::string_view section, std::string_view name, std::string_view value) {
  if (!IsValidSectionName(section) || !IsValidValueName(name)) return false;
  Section* target = FindSection(section);
  if (target == nullptr) target = &AddSection(section);
  // The raw line holds the escaped form, while Value keeps the plain value that Find returns.
  std::string raw = std::string(name) + "=" + EscapeValue(value);
  auto isThisValue = [&](const Line& line) { return line.IsValue && line.Name == name; };
  auto first = std::find_if(target->Lines.begin(), target->Lines.end(), isThisValue);
  if (first == target->Lines.end()) {
    // After the section's last value, so that blank lines and comments that separate it
    // from the next section stay below it.
    auto lastValue = std::find_if(target->Lines.rbegin(), target->Lines.rend(),
                                  [](const Line& line) { return line.IsValue; });
    // base() of the reverse iterator points just after the last value line; in a section with no
    // values it is begin(), so the value goes at the top.
    target->Lines.insert(lastValue.base(), Line{raw, true, std::string(name), std::string(value)});
    return true;
  }
  first->Raw = raw;
  first->Value = value;
  // Later copies of the name in a hand-edited file would come back to life if this value
  // were deleted later, so they go.
  target->Lines.erase(std::remove_if(first + 1, target->Lines.end(), isThisValue), target->Lines.end());
  return true;
}

bool IniDocument::Erase(std::string_view section, std::string_view name) {
  Section* target = FindSection(section);
  if (target == nullptr) return false;
  auto removed = std::remove_if(target->Lines.begin(), target->Lines.end(),
                                [&](const Line& line) { return line.IsValue && line.Name == name; });
  // Every copy of the name is removed; false only when there was none.
  if (removed == target->Lines.end()) return false;
  target->Lines.erase(removed, target->Lines.end());
  return true;
}

bool IniDocument::EraseSection(std::string_view section) {
  // The unnamed front section cannot be removed, only emptied.
  if (section.empty()) {
    Section& own = Sections.front();
    bool had = !own.Lines.empty();
    own.Lines.clear();
    return had;
  }
  // Only the first section with the name goes, and its subsections stay.
  auto found =
      std::find_if(Sections.begin() + 1, Sections.end(), [&](const Section& s) { return s.Name == section; });
  if (found == Sections.end()) return false;
  Sections.erase(found);
  return true;
}

}  // namespace qob
