#include "cli/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qob {

namespace {

// Turns echo off for its lifetime and back on afterwards, also when the read ends by a
// signal, so that a cancelled password prompt does not leave a silent terminal.
class EchoOff {
 public:
  explicit EchoOff(int descriptor) : Descriptor(descriptor) {
    if (tcgetattr(Descriptor, &Saved) != 0) return;
    termios quiet = Saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    Active = tcsetattr(Descriptor, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (Active) tcsetattr(Descriptor, TCSAFLUSH, &Saved);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int Descriptor;
  termios Saved{};
  bool Active = false;
};

// Answers are short; a longer line is read to its end and cut.
constexpr std::size_t MAX_ANSWER = 4096;

}  // namespace

bool IsTerminal(int descriptor) {
  return isatty(descriptor) == 1;
}

int TerminalColumns(int descriptor) {
  winsize size{};
  if (ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::optional<std::string> ReadAnswerLine(int descriptor, bool hideInput) {
  std::optional<EchoOff> echoOff;
  if (hideInput) echoOff.emplace(descriptor);
  std::string line;
  while (true) {
    char c = 0;
    // Byte by byte, so that nothing after the line is taken from a shared input.
    const ssize_t got = read(descriptor, &c, 1);
    // The end of the input ends a last line that has no line end (a password piped in
    // with printf); otherwise it, an error or an interrupting signal is a Cancel.
    if (got == 0 && !line.empty()) break;
    if (got <= 0) return std::nullopt;
    if (c == '\n') break;
    if (line.size() < MAX_ANSWER) line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace qob
