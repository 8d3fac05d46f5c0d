#pragma once
// The one way the core talks to the user. The console archiver, the window program and
// the tests each implement it; the core never writes to a terminal or a window itself.
// Prompts join this interface with the extraction and adding operations.

#include <string>

namespace qob {

// A row of the diagnostic list. Archive is the archive the message is about (empty for
// none); numbered rows are errors and warnings, unnumbered ones are notes such as the
// lines of a system error text.
struct Diagnostic {
  std::string Archive;
  std::string Text;
  bool Numbered = true;
};

class UserInterface {
public:
  virtual ~UserInterface() = default;

  // Adds a row to the diagnostic list (and the log, where the front end keeps one).
  virtual void AddDiagnostic(const Diagnostic& row) = 0;

  // Processes at most one waiting event of the front end and returns at once when none
  // waits, so that a long operation keeps its window responsive.
  virtual void PumpOneMessage() {}

  // Sets the operation text of the command window (for example "Erasing disk %c:").
  virtual void ShowOperationText(const std::string& text) {}
};

// A user interface that drops everything: for operations that nobody watches.
class SilentUserInterface : public UserInterface {
public:
  void AddDiagnostic(const Diagnostic&) override {}
};

}  // namespace qob
