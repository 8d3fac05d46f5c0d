/*
 * Implements the console user interface on stderr and a terminal's stdin. Every public member that
 * writes or asks takes the Screen mutex, and the sampler's redraw takes it too, so the live line,
 * diagnostics and prompts never interleave; the private helpers expect the lock to be held
 * already. Every prompt goes through AskLine and AskLetter, which return nothing without a
 * terminal input, so each dialog falls back to its No or Cancel answer. Diagnostics are printed,
 * counted when numbered, rung and appended to the optional log. Quiet hides summaries, titles,
 * file actions and status, and stops sampling from starting, but leaves diagnostics and prompts
 * alone.
 */
#include "cli/console_ui.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "cli/terminal.h"
#include "cli/terminal_text.h"
#include "core/file/dos_time.h"
#include "core/prompts/answer_letters.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Sizes with the user's thousands separator.
std::string GroupedNumber(std::int64_t value) {
  // The ' flag is POSIX: it groups digits with the locale's separator and does not group at all in
  // the C locale. 64 bytes leave room for any 64-bit value with its separators.
  char text[64];
  std::snprintf(text, sizeof text, "%'lld", static_cast<long long>(value));
  return text;
}

// The name part of a path, as captions show it.
std::string NamePart(const std::string& path) {
  // The name is whatever follows the last '/', '\\' or ':'; "dir\\a:b.txt" gives "b.txt", and a
  // path with none of these is returned whole.
  const std::size_t slash = path.find_last_of("/\\:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The warning about a file on disk whose name holds a backslash names the file as it
// is: there the backslash is the character itself, not a folder of an archive.
bool SpeaksOfBackslash(const std::string& text) {
  // A text counts when it ends with what the loaded format has after its first %s. A format
  // without %s never matches, and one with nothing after %s matches every text.
  const std::string format = LoadText(TXT_NAME_HOLDS_SEPARATOR);
  const std::size_t slot = format.find("%s");
  if (slot == std::string::npos) return false;
  const std::string_view tail = std::string_view(format).substr(slot + 2);
  return text.size() >= tail.size() && std::string_view(text).substr(text.size() - tail.size()) == tail;
}

}  // namespace

ConsoleStreams ConsoleStreams::Standard() {
  ConsoleStreams streams;
  streams.Input = STDIN_FILENO;
  streams.InputIsTerminal = IsTerminal(STDIN_FILENO);
  streams.Errors = stderr;
  streams.ErrorsIsTerminal = IsTerminal(STDERR_FILENO);
  streams.OutputIsTerminal = IsTerminal(STDOUT_FILENO);
  // The width is queried only from a terminal; redirected stderr assumes 80 columns.
  streams.Columns = streams.ErrorsIsTerminal ? TerminalColumns(STDERR_FILENO) : 80;
  return streams;
}

ConsoleUi::ConsoleUi(const SettingsStore& settings, ConsoleStreams streams,
                     std::optional<std::string> logPath)
    : Settings(settings),
      Streams(streams),
      Progress(streams.Errors, streams.ErrorsIsTerminal && streams.OutputIsTerminal, streams.Columns) {
  if (logPath) Log.emplace(settings, *logPath);
}

ConsoleUi::~ConsoleUi() {
  // The sampler is stopped first, so its callback cannot run on members that are being destroyed.
  Sampler.reset();
}

void ConsoleUi::SampleProgress(std::shared_ptr<const ProgressCounters> counters,
                               std::chrono::milliseconds interval) {
  if (!LiveProgress() || Quiet) return;
  // The running sampler is stopped before Counters is replaced, so a redraw never reads Counters
  // while it changes.
  Sampler.reset();
  Counters = std::move(counters);
  Sampler.emplace(interval, [this] { RedrawProgress(); });
}

void ConsoleUi::RedrawProgress() {
  std::lock_guard<std::mutex> lock(Screen);
  // Read under the lock: a new file's line, drawn before, then shows its own counts.
  const ProgressCounters::Sample sample = Counters->Read();
  // A sample with no progress to show leaves the line as it is.
  if (HasProgress(sample))
    Progress.Percent(ShownPercent(sample), Overall.Describe(sample, std::chrono::steady_clock::now()));
}

void ConsoleUi::Print(const std::string& text) {
  PrintAsIs(WithSlashes(text));
}

void ConsoleUi::PrintAsIs(const std::string& text) {
  // The live line is cleared first so the text starts on a clean line; flushing shows it at once.
  Progress.Clear();
  std::fprintf(Streams.Errors, "%s\n", EscapeForTerminal(text, true).c_str());
  std::fflush(Streams.Errors);
}

void ConsoleUi::AddDiagnostic(const Diagnostic& row) {
  std::lock_guard<std::mutex> lock(Screen);
  // Clearing LastTitle lets the same archive title appear again after a diagnostic.
  LastTitle.clear();
  // The archive is a disk path, escaped on its own so that no line break of it survives.
  const std::string message = SpeaksOfBackslash(row.Text) ? row.Text : WithSlashes(row.Text);
  PrintAsIs(row.Archive.empty() ? message : EscapeForTerminal(row.Archive, false) + ": " + message);
  if (row.Numbered) ++Numbered;
  Beep();
  if (!Log) return;
  // Logging never stops the program; a log that cannot be written is said once.
  if (Log->Append(row.Archive, row.Text) == LogResult::CANNOT_OPEN && !LogFailureShown) {
    // A failed log write is reported once and counted as a numbered row, so it shows in
    // NumberedRows.
    LogFailureShown = true;
    Print(Text(TXT_CANNOT_OPEN, {Log->Path()}));
    ++Numbered;
  }
}

void ConsoleUi::ShowSummary(const std::string& line) {
  std::lock_guard<std::mutex> lock(Screen);
  if (Quiet) return;
  LastTitle.clear();
  Print(line);
}

void ConsoleUi::ShowOperationText(const std::string& text) {
  std::lock_guard<std::mutex> lock(Screen);
  Progress.Line(text);
}

void ConsoleUi::ShowArchiveTitle(const std::string& title) {
  std::lock_guard<std::mutex> lock(Screen);
  // The front end and the operation may both name the archive they start on.
  if (Quiet || title == LastTitle) return;
  Progress.Line(title);
  LastTitle = title;
}

void ConsoleUi::ShowFileAction(const std::string& action, const std::string& name) {
  std::lock_guard<std::mutex> lock(Screen);
  if (Quiet) return;
  Progress.Action(action, name);
  // Only an action with a name clears LastTitle; an empty name leaves the title marked as shown.
  if (!name.empty()) LastTitle.clear();
}

void ConsoleUi::ShowStatus(const std::string& text) {
  std::lock_guard<std::mutex> lock(Screen);
  if (Quiet) return;
  Progress.Status(text);
}

void ConsoleUi::Sound(int) {
  std::lock_guard<std::mutex> lock(Screen);
  Beep();
}

void ConsoleUi::Beep() {
  // The bell rings only on a terminal stderr, and only when the limiter allows it under the
  // current settings.
  if (!Streams.ErrorsIsTerminal || !Beeps.ShouldBeep(Settings)) return;
  std::fputc('\a', Streams.Errors);
  std::fflush(Streams.Errors);
}

void ConsoleUi::Finish() {
  std::lock_guard<std::mutex> lock(Screen);
  // An empty status takes the live line off the screen.
  Progress.Status(std::string());
}

std::optional<std::string> ConsoleUi::AskLine(const std::string& question, bool hideInput) {
  // Nothing is asked without a terminal; the nullopt becomes the caller's No or Cancel.
  if (!Streams.InputIsTerminal) return std::nullopt;
  Progress.Clear();
  std::fputs(EscapeForTerminal(WithSlashes(question), true).c_str(), Streams.Errors);
  std::fflush(Streams.Errors);
  std::optional<std::string> answer = ReadAnswerLine(Streams.Input, hideInput);
  // A hidden answer's Enter was not echoed either; a cancelled one left the line open.
  if (hideInput || !answer) std::fputc('\n', Streams.Errors);
  return answer;
}

char ConsoleUi::AskLetter(const std::string& question, std::string_view letters) {
  while (true) {
    const std::optional<std::string> answer = AskLine(question, false);
    if (!answer) return 0;
    // AnswerLetter gives 0 for an answer outside letters, so the question repeats until a listed
    // letter is typed or input ends.
    if (const char letter = AnswerLetter(*answer, letters)) return letter;
  }
}

std::string ConsoleUi::FileFacts(std::int64_t size, std::time_t modified) const {
  char when[64] = "";
  std::tm local{};
  // If the local time cannot be found, the date stays empty and only the size is shown in full.
  if (localtime_r(&modified, &local)) std::strftime(when, sizeof when, "%x %H:%M", &local);
  return GroupedNumber(size) + " " + LoadText(TXT_BYTES) + ", " + LoadText(TXT_MODIFIED_ON) + " " + when;
}

void ConsoleUi::DescribeExistingFile(const std::string& path) {
  struct stat st {};
  // A path that cannot be stat'ed, or that is a folder, adds no line.
  if (stat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) return;
  Print("  on disk:     " + FileFacts(st.st_size, st.st_mtime));
}

OverwriteReply ConsoleUi::ShowOverwriteDialog(const OverwriteQuestion& question) {
  std::lock_guard<std::mutex> lock(Screen);
  if (!Streams.InputIsTerminal) return {};  // No
  // The file on disk is looked at by its own name; the shown name is escaped.
  std::string path = question.Name;
  // Only the copy used for stat gets forward slashes; the caption shows the name as given, through
  // DisplayName.
  std::replace(path.begin(), path.end(), '\\', '/');
  Print((question.Replace ? "Confirm file replace: " : "Confirm file overwrite: ") +
        DisplayName(question.Name));
  DescribeExistingFile(path);
  struct stat st {};
  const bool existingFolder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  // Archived facts appear only when replacing, and not when a folder on disk meets an archived
  // entry of size 0.
  if (question.Replace && !(existingFolder && question.ArchivedSize == 0))
    Print("  in archive:  " + FileFacts(question.ArchivedSize, FromDosTime(question.ArchivedTime)));
  // The new-name question is passed as a callback, so it is asked under the lock this dialog
  // already holds.
  return OverwriteReplyForLetter(AskLetter(kOverwriteChoices, kOverwriteLetters),
                                 [this] { return AskLine("New name: ", false); });
}

std::optional<std::string> ConsoleUi::ShowPasswordDialog(const std::string& name) {
  std::lock_guard<std::mutex> lock(Screen);
  // Nothing is shown and nothing is echoed: the line is the answer as it stands.
  if (!Streams.InputIsTerminal) return ReadAnswerLine(Streams.Input, false);
  // On a terminal the answer is hidden, and AskLine adds the newline that was not echoed.
  return AskLine("Enter password for " + DisplayName(name) + ": ", true);
}

std::optional<std::string> ConsoleUi::ConfirmPassword() {
  std::lock_guard<std::mutex> lock(Screen);
  return AskLine("Reenter password: ", true);
}

CreateVolumeButton ConsoleUi::ShowCreateVolumeDialog(const std::string& volumeName) {
  std::lock_guard<std::mutex> lock(Screen);
  // Y creates this volume and A creates all; any other letter, including 0 when nothing could be
  // asked, means No.
  switch (AskLetter(LoadText(TXT_NEXT_VOLUME) + ": " + EscapeForTerminal(NamePart(volumeName), false) +
                        "\nCreate it? [Y]es, [N]o, Create [A]ll? ",
                    "YNA")) {
    case 'Y':
      return CreateVolumeButton::Yes;
    case 'A':
      return CreateVolumeButton::CreateAll;
    default:
      return CreateVolumeButton::No;
  }
}

bool ConsoleUi::ShowInsertNextVolume(const std::string& volumeName) {
  std::lock_guard<std::mutex> lock(Screen);
  // Only 'O' continues; 0 from a missing terminal or ended input counts as Cancel, as it does in
  // the next two dialogs.
  return AskLetter(Text(TXT_CANNOT_FIND_NEXT_VOLUME, {volumeName}) + "\n[O]K, [C]ancel? ", "OC") == 'O';
}

bool ConsoleUi::ShowDiskFull() {
  std::lock_guard<std::mutex> lock(Screen);
  return AskLetter(LoadText(TXT_DISK_FULL_INSERT_NEXT) + "\n[O]K, [C]ancel? ", "OC") == 'O';
}

bool ConsoleUi::ShowCannotCreateRetry(const std::string& name) {
  std::lock_guard<std::mutex> lock(Screen);
  return AskLetter(Text(TXT_CANNOT_CREATE, {name}) + "\n[R]etry, [C]ancel? ", "RC") == 'R';
}

SuspiciousButton ConsoleUi::ShowSuspiciousEntryDialog(const std::string& name) {
  std::lock_guard<std::mutex> lock(Screen);
  return SuspiciousButtonForLetter(
      AskLetter(DisplayName(name) + "\n" + kSuspiciousChoices, kSuspiciousLetters));
}

bool ConsoleUi::AskYesNo(const std::string& text) {
  std::lock_guard<std::mutex> lock(Screen);
  return AskLetter(text + " [Y]es, [N]o? ", "YN") == 'Y';
}

}  // namespace qob
