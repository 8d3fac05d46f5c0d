#pragma once
// ConsoleUi: the console archiver's side of the user interface. Diagnostics go to stderr
// as "archive: message" (or the message alone) and, when General/Log is set, to the log
// file; the prompts ask on the terminal, and without a terminal on stdin every prompt
// counts as its Cancel or No answer, but for the password, which is then the first line
// of stdin (so that a script need not show it on the command line, where every user's
// process list sees it); the command window's progress is a live line on a
// terminal and plain lines elsewhere; a beep is the terminal's bell, only on a terminal
// and as General/Sound allows.
//
// The live line's percentage comes from the operation's progress counters, which a
// sampler thread reads a few times a second. Everything the console writes to the
// terminal goes through one lock, which the sampler takes too, so a redraw of the bar
// never lands inside a line, a prompt or its answer.

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "cli/overall_rate.h"
#include "cli/progress_line.h"
#include "cli/progress_sampler.h"
#include "core/log/log_writer.h"
#include "core/log/sound_limiter.h"
#include "core/operation/progress_counters.h"
#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"

namespace qob {

// Where the console talks and listens.
struct ConsoleStreams {
  int Input = 0;  // answers to the prompts
  bool InputIsTerminal = false;
  std::FILE* Errors = stderr;  // diagnostics, prompts and progress
  bool ErrorsIsTerminal = false;
  // stdout: when it is not a terminal (a pipe, a file, or data printed by "p"), the
  // progress is plain lines too, as a script reading both streams expects.
  bool OutputIsTerminal = true;
  int Columns = 80;

  // stdin and stderr, as they are.
  static ConsoleStreams Standard();
};

class ConsoleUi : public UserInterface {
 public:
  // logPath: where the log goes when General/Log is set; none for no log at all.
  ConsoleUi(const SettingsStore& settings, ConsoleStreams streams, std::optional<std::string> logPath);
  ~ConsoleUi() override;

  // Draws the live line's percentage from counters, every interval, until the console
  // ends. Only a terminal gets a live line; elsewhere nothing is sampled.
  void SampleProgress(std::shared_ptr<const ProgressCounters> counters,
                      std::chrono::milliseconds interval = ProgressLine::REDRAW_INTERVAL);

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
  void Sound(int kind) override;

  // Quiet: only errors, warnings and prompts are shown.
  void SetQuiet(bool quiet) { Quiet = quiet; }
  // The closing line of a command ("Extracted 12 files, 3.4 MB in 0.2 s"), after the
  // live line is taken off the screen; nothing when quiet.
  void ShowSummary(const std::string& line);

  // Whether the prompts are answered on a terminal.
  bool InputIsTerminal() const { return Streams.InputIsTerminal; }
  // Numbered rows (errors and warnings) reported so far.
  unsigned NumberedRows() const { return Numbered; }
  // Takes the live line off the screen, before the console prints elsewhere (a listing,
  // the test's result) and at the end of the run. The sampler draws nothing more until
  // the next action or status.
  void Finish();

 private:
  // The members below run with Screen held by the public member that called them.
  void Beep();
  // Shows the question and reads the first letter of the answer, upper-cased, until it
  // is one of letters. 0 without a terminal, at the end of the input or on Ctrl+C.
  char AskLetter(const std::string& question, std::string_view letters);
  // A line typed in answer; nothing as for AskLetter.
  std::optional<std::string> AskLine(const std::string& question, bool hideInput);
  // A line of text, with archive names shown with "/"; PrintAsIs leaves them alone.
  void Print(const std::string& text);
  void PrintAsIs(const std::string& text);
  // "1,234 bytes, modified on <date> <time>" of a file on disk, or of an archived one.
  std::string FileFacts(std::int64_t size, std::time_t modified) const;
  void DescribeExistingFile(const std::string& path);

  void RedrawProgress();
  bool LiveProgress() const { return Streams.ErrorsIsTerminal && Streams.OutputIsTerminal; }

  const SettingsStore& Settings;
  ConsoleStreams Streams;
  std::mutex Screen;  // the terminal, the live line and the log
  ProgressLine Progress;
  OverallRate Overall;  // drawn from by the sampler only
  bool Quiet = false;
  std::optional<LogWriter> Log;
  bool LogFailureShown = false;
  SoundLimiter Beeps;
  unsigned Numbered = 0;
  std::string LastTitle;  // the title shown last, while nothing else was shown after it
  std::shared_ptr<const ProgressCounters> Counters;
  // Last: it stops before the members it draws with go away.
  std::optional<ProgressSampler> Sampler;
};

}  // namespace qob
