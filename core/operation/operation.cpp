/*
 * Runs one operation's bookkeeping: its command data, exit code, diagnostics sent to the user
 * interface, and outputs to delete if the run fails. BeginOperation resets the command and
 * counters, and EndOperation wipes the password, empties the name lists and deletes unfinished
 * outputs. RaiseError and StopOperation throw OperationStopped after recording the exit code. Warn
 * only records it, so the run goes on.
 */
#include "core/operation/operation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// The moment of the program's first user-break check; it never changes afterwards.
std::chrono::steady_clock::time_point FirstBreakCheck() {
  // A function-local static is set once, on the first call, even across threads.
  static const auto first = std::chrono::steady_clock::now();
  return first;
}

constexpr auto BREAK_CHECK_GRACE = std::chrono::milliseconds(100);

}  // namespace

Operation::Operation(UserInterface& ui, StopToken stop, std::shared_ptr<ProgressCounters> progress)
    : UserInterfaceRef(ui),
      Stop(std::move(stop)),
      ProgressRef(progress ? std::move(progress) : std::make_shared<ProgressCounters>()) {}

Operation::~Operation() {
  Command.WipePassword();
}

void Operation::BeginOperation() {
  Command.Reset();
  CommandLocked = false;
  ExitCode = EXIT_SUCCESS_CODE;
  ProgressRef->Reset();
}

void Operation::EndOperation() {
  Command.WipePassword();
  Command.FileMasks.Reset();
  Command.ArchiveNames.Reset();
  Command.ExclusionMasks.Reset();
  DeleteCreatedFiles();
}

CommandData& Operation::EditCommand() {
  // The operation and every layer below it take the command as it was when the run
  // began; a change in the middle would reach some of them and not others.
  if (CommandLocked) throw std::logic_error("the command data of a running operation is read-only");
  return Command;
}

void Operation::RaiseError(ErrorKind kind, int exitCode) {
  // errno is saved first because the reporting calls below may change it.
  int systemError = errno;
  switch (kind) {
    case ErrorKind::Write:
      ReportForArchive(LoadText(TXT_WRITE_ERROR));
      ReportSystemError(systemError);
      break;
    case ErrorKind::Read:
      Report(LoadText(TXT_READ_ERROR));
      ReportSystemError(systemError);
      break;
    case ErrorKind::Close:
      Report(LoadText(TXT_CLOSE_ERROR));
      ReportSystemError(systemError);
      break;
    case ErrorKind::Memory:
      Report(LoadText(TXT_NOT_ENOUGH_MEMORY));
      break;
    case ErrorKind::Seek:
    case ErrorKind::Refusal:
    case ErrorKind::Usage:
    case ErrorKind::None:
      break;
  }
  StopOperation(exitCode);
}

void Operation::StopOperation(int exitCode) {
  RaiseExitCode(exitCode);
  throw OperationStopped(exitCode);
}

// The exit code never drops: a warning (1) after a checksum failure (3) leaves 3.
void Operation::RaiseExitCode(int code) { ExitCode = std::max(ExitCode, code); }

void Operation::Report(const std::string& text) {
  if (UserBreakRequested()) return;  // after a break the user wants quiet, not a list of consequences
  ++ErrorCount;
  UserInterfaceRef.AddDiagnostic({std::string(), text, true});
}

void Operation::ReportForArchive(const std::string& text) {
  if (UserBreakRequested()) return;
  ++ErrorCount;
  UserInterfaceRef.AddDiagnostic({CurrentArchiveName, text, true});
}

void Operation::ReportSystemError(int error) {
  if (UserBreakRequested() || error == 0) return;
  std::string text = std::strerror(error);
  std::size_t start = 0;
  // Splits the system message into lines and skips empty ones. For "A\n\nB" it adds "A" and then
  // "B", and stops when start reaches 5, past the size of 4.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) UserInterfaceRef.AddDiagnostic({std::string(), text.substr(start, end - start), false});
    start = end + 1;
  }
}

void Operation::Warn(const std::string& text, int exitCode) {
  ReportForArchive(text);
  RaiseExitCode(exitCode);
}

void Operation::CheckUserBreak() {
  // A break requested within 100 ms of the first check is not acted on then, only at a later call.
  if (std::chrono::steady_clock::now() - FirstBreakCheck() <= BREAK_CHECK_GRACE) return;
  if (!UserBreakRequested()) return;
  UserBreak = true;
  StopOperation(EXIT_USER_BREAK);
}

bool Operation::RegisterCreated(CreatedOutput* output) {
  for (auto& slot : CreatedOutputs) {
    if (slot == nullptr) {
      slot = output;
      return true;
    }
  }
  // When every slot is taken, the output is not tracked, and DeleteCreatedFiles will not delete
  // it.
  return false;
}

void Operation::UnregisterCreated(CreatedOutput* output) {
  // Clears every slot that holds the pointer, so an output registered twice is fully removed.
  for (auto& slot : CreatedOutputs)
    if (slot == output) slot = nullptr;
}

void Operation::DeleteCreatedFiles() {
  for (auto& slot : CreatedOutputs) {
    if (CreatedOutput* output = slot) {
      // The slot is emptied before the delete, so a later DeleteCreatedFiles call skips this
      // output.
      slot = nullptr;
      output->DeleteUnfinished();
    }
  }
}

}  // namespace qob
