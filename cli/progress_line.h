#pragma once
// What the command window shows, on stderr: on a terminal a live line (the action, the
// file, the percentage and the whole operation's bytes, speed and time left, redrawn in
// place and never wider than the terminal); elsewhere (a log, a pipe) plain lines, one
// for each archive and each file, without percentages or control characters.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace qob {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // live: redraw one line in place (a terminal of the given width).
  ProgressLine(std::FILE* out, bool live, int columns, Clock clock = std::chrono::steady_clock::now);

  // A line of its own: an archive's title, an operation's text. It ends the live line:
  // percentages wait for the next action or status.
  void Line(const std::string& text);
  // The file in hand and what is done to it; without a name, a status.
  void Action(const std::string& action, const std::string& name);
  // A passing status ("Reading archive: 64 files read"); live lines only.
  void Status(const std::string& text);
  // The percentage of the whole (or of the file in hand) and what more is known of the
  // whole (OverallRate); live lines only, and redrawn at most every REDRAW_INTERVAL
  // unless the text changed. On a narrow terminal the detail gives way to the name.
  void Percent(int percent, const std::string& detail = {});
  // Takes the live line off the screen, before other output or at the end.
  void Clear();

  static constexpr std::chrono::milliseconds REDRAW_INTERVAL{100};

 private:
  void Draw();

  std::FILE* Out;
  bool Live;
  int Columns;
  Clock Now;
  std::string Text;
  int Shown = -1;  // the percentage drawn, -1 for none
  int Wanted = -1;
  std::string Detail;       // wanted
  std::string ShownDetail;  // drawn
  bool Drawn = false;
  std::chrono::steady_clock::time_point LastDraw{};
};

// A name from an archive ("docs\a.txt") as a Linux user reads it ("docs/a.txt"), with
// its control characters escaped (EscapeForTerminal, line breaks too).
std::string DisplayName(std::string name);

}  // namespace qob
