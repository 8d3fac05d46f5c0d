/*
 * Implements the self-extractor's UserInterface on the standard streams. Messages, actions and
 * questions go to stderr and only requested output goes to stdout, each text passing through
 * WithSlashes and EscapeForTerminal first. Every question goes through AskLine, which returns
 * nothing when stdin was not a terminal at construction, so AskLetter returns 0 and each dialog
 * takes its no or cancel answer.
 */
#include "sfx/common/sfx_console.h"

#include <unistd.h>

#include <cstdio>

#include "cli/terminal.h"
#include "cli/terminal_text.h"
#include "core/prompts/answer_letters.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

SfxConsole::SfxConsole() : Terminal(IsTerminal(STDIN_FILENO)) {}

void SfxConsole::AddDiagnostic(const Diagnostic& row) {
  // stdout is flushed before stderr is written, so that both streams' lines appear in the order
  // they were written on a shared terminal.
  std::fflush(stdout);
  const std::string message = EscapeForTerminal(WithSlashes(row.Text), true);
  const std::string line =
      row.Archive.empty() ? message : EscapeForTerminal(row.Archive, false) + ": " + message;
  std::fprintf(stderr, "%s\n", line.c_str());
  // RunSfxExtraction reads this count as the number of errors in its summary line.
  if (row.Numbered) ++Numbered;
}

void SfxConsole::Print(const std::string& text) {
  std::printf("%s\n", EscapeForTerminal(WithSlashes(text), true).c_str());
  std::fflush(stdout);
}

void SfxConsole::Say(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", EscapeForTerminal(WithSlashes(text), true).c_str());
}

std::optional<std::string> SfxConsole::AskLine(const std::string& question, bool hideInput) {
  if (!Terminal) return std::nullopt;
  std::fflush(stdout);
  std::fputs(EscapeForTerminal(WithSlashes(question), true).c_str(), stderr);
  std::fflush(stderr);
  std::optional<std::string> answer = ReadAnswerLine(STDIN_FILENO, hideInput);
  // A hidden answer's Enter was not echoed either; a cancelled one left the line open.
  if (hideInput || !answer) std::fputc('\n', stderr);
  return answer;
}

char SfxConsole::AskLetter(const std::string& question, const char* letters) {
  // Asks again until the answer's letter is one of letters; only a missing answer (end of input,
  // cancel, no terminal) leaves with 0.
  while (true) {
    const std::optional<std::string> answer = AskLine(question, false);
    if (!answer) return 0;
    if (const char letter = AnswerLetter(*answer, letters)) return letter;
  }
}

OverwriteReply SfxConsole::ShowOverwriteDialog(const OverwriteQuestion& question) {
  // With no terminal there is no question, and the empty reply is returned.
  if (!Terminal) return {};  // No
  Say((question.Replace ? "Confirm file replace: " : "Confirm file overwrite: ") + question.Name);
  return OverwriteReplyForLetter(AskLetter(kOverwriteChoices, kOverwriteLetters),
                                 [this] { return AskLine("New name: ", false); });
}

std::optional<std::string> SfxConsole::ShowPasswordDialog(const std::string& name) {
  // A script gives the password on stdin rather than on the command line, where every
  // user's process list would show it.
  if (!Terminal) return ReadAnswerLine(STDIN_FILENO, false);
  return AskLine("Enter password for " + name + ": ", true);
}

bool SfxConsole::ShowInsertNextVolume(const std::string& volumeName) {
  // Any answer but O, including the 0 of a missing answer, counts as Cancel.
  return AskLetter(Text(TXT_CANNOT_FIND_NEXT_VOLUME, {volumeName}) + "\n[O]K, [C]ancel? ", "OC") == 'O';
}

SuspiciousButton SfxConsole::ShowSuspiciousEntryDialog(const std::string& name) {
  return SuspiciousButtonForLetter(AskLetter(name + "\n" + kSuspiciousChoices, kSuspiciousLetters));
}

bool SfxConsole::AskYesNo(const std::string& text) {
  // As above, anything but Y, including no answer, is No.
  return AskLetter(text + " [Y]es, [N]o? ", "YN") == 'Y';
}

void SfxConsole::ShowArchiveTitle(const std::string& title) {
  Say(title);
}

void SfxConsole::ShowFileAction(const std::string& action, const std::string& name) {
  // An action without a name prints nothing, so the scan's files-found count, sent with an empty
  // name, never shows here.
  if (!name.empty()) Say("  " + action + " " + name);
}

}  // namespace qob
