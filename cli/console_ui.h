#pragma once
// ConsoleUi: the console archiver's side of the user interface. Diagnostics go to stderr
// as "archive: message" (or the message alone) and, when General/Log is set, to the log
// file; the prompts ask on the terminal, and without a terminal on stdin every prompt
// counts as its Cancel or No answer, but for the password, which is then the first line
// of stdin (so that a script need not show it on the command line, where every user's
// process list sees it); the command window's progress is a live line on a
// terminal and plain lines elsewhere; a beep is the terminal's bell, only on a terminal
// and as General/Sound allows.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "cli/progress_line.h"
#include "core/log/log_writer.h"
#include "core/log/sound_limiter.h"
#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"

namespace qob {

// Where the console talks and listens.
struct ConsoleStreams {
  int Input = 0;  // answers to the prompts
  bool InputIsTerminal = false;
  std::FILE* Errors = stderr;  // diagnostics, prompts and progress
  bool ErrorsIsTerminal = false;
  int Columns = 80;

  // stdin and stderr, as they are.
  static ConsoleStreams Standard();
};

class ConsoleUi : public UserInterface {
 public:
  // logPath: where the log goes when General/Log is set; none for no log at all.
  ConsoleUi(const SettingsStore& settings, ConsoleStreams streams, std::optional<std::string> logPath);

  void AddDiagnostic(const Diagnostic& row) override;
  void ShowOperationText(const std::string& text) override;

  OverwriteReply ShowOverwriteDialog(const OverwriteQuestion& question) override;
  std::optional<std::string> ShowPasswordDialog(const std::string& name) override;
  // The password for new encrypted data typed a second time, on a terminal only: a typing
  // error that nobody saw would lock the data for good. Nothing without a terminal.
  std::optional<std::string> ConfirmPassword();
  CreateVolumeButton ShowCreateVolumeDialog(const std::string& volumeName) override;
  bool ShowInsertNextVolume(const std::string& volumeName) override;
  bool ShowDiskFull() override;
  bool ShowCannotCreateRetry(const std::string& name) override;
  SuspiciousButton ShowSuspiciousEntryDialog(const std::string& name) override;
  bool AskYesNo(const std::string& text) override;

  void ShowArchiveTitle(const std::string& title) override;
  void ShowFileAction(const std::string& action, const std::string& name) override;
  void ShowStatus(const std::string& text) override;
  void ShowProgress(std::int64_t done, std::int64_t total) override;
  void ShowProgress(std::int64_t fileDone, std::int64_t fileTotal, std::int64_t overallDone,
                    std::int64_t overallTotal) override;
  void Sound(int kind) override;

  // Whether the prompts are answered on a terminal.
  bool InputIsTerminal() const { return Streams.InputIsTerminal; }
  // Numbered rows (errors and warnings) reported so far.
  unsigned NumberedRows() const { return Numbered; }
  // Takes the live line off the screen at the end of the run.
  void Finish();

 private:
  // Shows the question and reads the first letter of the answer, upper-cased, until it
  // is one of letters. 0 without a terminal, at the end of the input or on Ctrl+C.
  char AskLetter(const std::string& question, std::string_view letters);
  // A line typed in answer; nothing as for AskLetter.
  std::optional<std::string> AskLine(const std::string& question, bool hideInput);
  void Print(const std::string& text);
  // "1,234 bytes, modified on <date> <time>" of a file on disk, or of an archived one.
  std::string FileFacts(std::int64_t size, std::time_t modified) const;
  void DescribeExistingFile(const std::string& path);

  const SettingsStore& Settings;
  ConsoleStreams Streams;
  ProgressLine Progress;
  std::optional<LogWriter> Log;
  bool LogFailureShown = false;
  SoundLimiter Beeps;
  unsigned Numbered = 0;
  std::string LastTitle;  // the title shown last, while nothing else was shown after it
};

}  // namespace qob
