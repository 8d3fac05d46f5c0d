#pragma once
// The terminal side of a self-extracting archive: what the console archiver's user
// interface does, cut to what extraction asks. Diagnostics go to stderr as
// "archive: message", and so do the actions ("  extracting docs/a.txt"), one line
// each, so that stdout holds only what the user asked to see. The questions are asked
// on the terminal with qob's letters; without a terminal on stdin every question gets
// its Cancel or No answer, except the password, which is then the first line of stdin.

#include <optional>
#include <string>

#include "core/operation/user_interface.h"

namespace qob {

class SfxConsole : public UserInterface {
 public:
  SfxConsole();

  void AddDiagnostic(const Diagnostic& row) override;
  OverwriteReply ShowOverwriteDialog(const OverwriteQuestion& question) override;
  std::optional<std::string> ShowPasswordDialog(const std::string& name) override;
  bool ShowInsertNextVolume(const std::string& volumeName) override;
  SuspiciousButton ShowSuspiciousEntryDialog(const std::string& name) override;
  bool AskYesNo(const std::string& text) override;
  void ShowArchiveTitle(const std::string& title) override;
  void ShowFileAction(const std::string& action, const std::string& name) override;

  // A line of what the user asked to see (the comment, a listing) on stdout, names made
  // safe for the terminal.
  void Print(const std::string& text);
  // A line about the run (an action, the closing summary) on stderr, with the messages.
  void Say(const std::string& text);
  // A line typed in answer to question; nothing without a terminal, at the end of the
  // input or on Ctrl+C.
  std::optional<std::string> AskLine(const std::string& question, bool hideInput);
  bool InputIsTerminal() const { return Terminal; }
  // Numbered rows (errors and warnings) reported so far.
  unsigned NumberedRows() const { return Numbered; }

 private:
  // The first letter of the answer, upper-cased, once it is one of letters; 0 as for
  // AskLine.
  char AskLetter(const std::string& question, const char* letters);

  bool Terminal = false;
  unsigned Numbered = 0;
};

}  // namespace qob
