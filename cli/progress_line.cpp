#include "cli/progress_line.h"

#include <algorithm>

#include "cli/terminal_text.h"

namespace qob {

namespace {

// The room a percentage takes at the end of the line (" 100%").
constexpr std::size_t PERCENT_WIDTH = 5;
// The least room the action and the name keep before the detail is left out.
constexpr std::size_t NAME_ROOM = 24;

// text shortened to width bytes at most, keeping its end (the file name) and marking
// the cut; a cut never splits a UTF-8 character.
std::string FitLeft(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  if (width <= 3) return std::string(width, '.');
  std::size_t start = text.size() - (width - 3);
  while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
  return "..." + text.substr(start);
}

}  // namespace

std::string DisplayName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return EscapeForTerminal(name, false);
}

ProgressLine::ProgressLine(std::FILE* out, bool live, int columns, Clock clock)
    : Out(out), Live(live), Columns(std::max(columns, 20)), Now(std::move(clock)) {}

void ProgressLine::Line(const std::string& text) {
  Clear();
  // The line in hand ends here: a percentage drawn later belongs to the next one.
  Text.clear();
  std::fprintf(Out, "%s\n", EscapeForTerminal(WithSlashes(text), true).c_str());
  std::fflush(Out);
}

void ProgressLine::Action(const std::string& action, const std::string& name) {
  // Without a file it is a passing count ("32 files found"), not a step of its own.
  if (name.empty()) {
    Status(action);
    return;
  }
  const std::string text = EscapeForTerminal(action, false) + " " + DisplayName(name);
  if (!Live) {
    std::fprintf(Out, "  %s\n", text.c_str());
    std::fflush(Out);
    return;
  }
  Text = text;
  Wanted = -1;
  Detail.clear();
  Draw();
}

void ProgressLine::Status(const std::string& text) {
  if (!Live) return;
  if (text.empty()) {
    Clear();
    Text.clear();
    return;
  }
  // One line that is redrawn in place: nothing in it may move the cursor.
  Text = EscapeForTerminal(WithSlashes(text), false);
  Wanted = -1;
  Detail.clear();
  Draw();
}

void ProgressLine::Percent(int percent, const std::string& detail) {
  if (!Live || Text.empty()) return;
  Wanted = std::clamp(percent, 0, 100);
  Detail = EscapeForTerminal(detail, false);
  if (Wanted == Shown && Detail == ShownDetail) return;
  if (Drawn && Now() - LastDraw < REDRAW_INTERVAL) return;
  Draw();
}

void ProgressLine::Draw() {
  // One column stays free: writing into the last one makes some terminals wrap.
  const std::size_t width = static_cast<std::size_t>(Columns - 1);
  std::string tail;
  if (Wanted >= 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", Wanted);
    tail = percent;
    // The detail is ASCII: its bytes are its columns.
    if (!Detail.empty() && width >= PERCENT_WIDTH + 2 + Detail.size() + NAME_ROOM) tail += "  " + Detail;
  }
  std::string line = FitLeft(Text, width - std::max(tail.size(), PERCENT_WIDTH)) + tail;
  std::fprintf(Out, "\r%s\x1b[K", line.c_str());
  std::fflush(Out);
  Shown = Wanted;
  ShownDetail = Detail;
  Drawn = true;
  LastDraw = Now();
}

void ProgressLine::Clear() {
  if (!Live || !Drawn) return;
  std::fputs("\r\x1b[K", Out);
  std::fflush(Out);
  Drawn = false;
  Shown = -1;
  ShownDetail.clear();
}

}  // namespace qob
