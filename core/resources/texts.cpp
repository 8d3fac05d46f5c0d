#include "core/resources/texts.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace qob {

extern const char* const BuiltinTextTable;

namespace {

using TextMap = std::map<int, std::string>;

std::string Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    switch (char next = text[++i]) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: out += next; break;  // \" and \\ and anything else stand for themselves
    }
  }
  return out;
}

const TextMap& BuiltinTexts() {
  static const TextMap table = [] {
    TextMap map;
    for (auto& [number, text] : ParseTextTable(BuiltinTextTable)) map[number] = std::move(text);
    return map;
  }();
  return table;
}

// The installed translation. It is written once at start-up and then only read; the
// atomic shared pointer keeps a reader on another thread (the estimate's worker, say)
// from ever seeing a half-built table.
std::atomic<std::shared_ptr<const TextMap>> Translation;

void AppendNumber(std::string& out, const TextArg& arg, bool hex, bool upper) {
  char buffer[32];
  std::to_chars_result result{};
  int base = hex ? 16 : 10;
  switch (arg.ArgKind) {
    case TextArg::Kind::Signed:
    case TextArg::Kind::Character:
      if (hex)
        result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::uint64_t>(arg.Signed), base);
      else
        result = std::to_chars(buffer, buffer + sizeof buffer, arg.Signed, base);
      break;
    case TextArg::Kind::Unsigned:
      result = std::to_chars(buffer, buffer + sizeof buffer, arg.Unsigned, base);
      break;
    case TextArg::Kind::String:
      out += arg.String;
      return;
  }
  std::string digits(buffer, result.ptr);
  if (upper)
    for (char& c : digits) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  out += digits;
}

}  // namespace

std::vector<std::pair<int, std::string>> ParseTextTable(std::string_view content) {
  std::vector<std::pair<int, std::string>> entries;
  while (!content.empty()) {
    std::size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    int number = 0;
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab, number);
    if (ec != std::errc{} || ptr != line.data() + tab) continue;
    entries.emplace_back(number, Unescape(line.substr(tab + 1)));
  }
  return entries;
}

std::string LoadText(int number) {
  int savedErrno = errno;
  std::string result;
  if (auto translation = Translation.load()) {
    if (auto it = translation->find(number); it != translation->end()) result = it->second;
  }
  if (result.empty()) {
    const TextMap& builtin = BuiltinTexts();
    if (auto it = builtin.find(number); it != builtin.end()) result = it->second;
  }
  errno = savedErrno;
  return result;
}

bool InstallTranslation(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream content;
  content << in.rdbuf();
  if (in.bad()) return false;
  auto map = std::make_shared<TextMap>();
  for (auto& [number, text] : ParseTextTable(content.str())) (*map)[number] = std::move(text);
  Translation.store(std::move(map));
  return true;
}

void RemoveTranslation() { Translation.store(nullptr); }

namespace {

// A message's lines are its text's own: a line break inside an argument (a name from an
// archive may hold one) is shown as "\n" or "\r", so that it cannot forge a line of
// output or of the log that seems to come from the program.
void AppendOnOneLine(std::string& out, std::string_view argument) {
  for (char c : argument) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
}

}  // namespace

std::string FormatText(std::string_view format, const std::vector<TextArg>& args) {
  std::string out;
  std::size_t nextArg = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      out += format[i];
      continue;
    }
    std::size_t start = i++;
    // Flags and widths are not used by the table; pass over them so that a
    // translator's "%-5d" still consumes one argument.
    while (i < format.size() && std::string_view("-+ #0123456789.").find(format[i]) != std::string_view::npos) ++i;
    while (i < format.size() && (format[i] == 'l' || format[i] == 'h' || format[i] == 'I' || format[i] == '6' || format[i] == '4')) ++i;
    if (i >= format.size()) {
      out += format.substr(start);
      break;
    }
    char conversion = format[i];
    if (conversion == '%') {
      out += '%';
      continue;
    }
    if (std::string_view("sdiucxX").find(conversion) == std::string_view::npos) {
      out += format.substr(start, i - start + 1);  // not a placeholder we know: keep it as text
      continue;
    }
    if (nextArg >= args.size()) continue;
    const TextArg& arg = args[nextArg++];
    if (conversion == 's' || (conversion == 'c' && arg.ArgKind == TextArg::Kind::String)) {
      if (arg.ArgKind == TextArg::Kind::String)
        AppendOnOneLine(out, arg.String);
      else
        AppendNumber(out, arg, false, false);
    } else if (conversion == 'c') {
      out += static_cast<char>(arg.ArgKind == TextArg::Kind::Unsigned ? arg.Unsigned : arg.Signed);
    } else {
      AppendNumber(out, arg, conversion == 'x' || conversion == 'X', conversion == 'X');
    }
  }
  return out;
}

std::string Text(int number, const std::vector<TextArg>& args) { return FormatText(LoadText(number), args); }

}  // namespace qob
