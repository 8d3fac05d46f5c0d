#pragma once
// The context of one running archive operation: what the design treats as process-wide
// state (the command data, the exit code, the error count, the current archive name, the
// user-break flag, the "all" answers of the prompts) lives here, one object per
// operation, passed by reference. Tests run operations side by side and the window
// program's worker threads cannot disturb one.
//
// An operation runs on one thread from BeginOperation to EndOperation. Only two things
// cross to other threads, and both live in shared state that outlives the operation: the
// stop request the front end sets (StopToken) and the progress counters it reads
// (ProgressCounters).

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "core/operation/command_data.h"
#include "core/operation/exit_code.h"
#include "core/operation/operation_stopped.h"
#include "core/operation/progress_counters.h"
#include "core/operation/stop_request.h"
#include "core/operation/user_interface.h"

namespace qob {

// An output that an operation created and has not finished. The operation deletes every
// such output that is still registered when it ends, whether it ended normally or was
// stopped. `File` implements it.
class CreatedOutput {
public:
  virtual void DeleteUnfinished() = 0;

protected:
  ~CreatedOutput() = default;
};

// The answers that let an overwrite prompt answer without asking. The front end keeps
// them between operations (they hold across the operations of one command window or
// command line) and hands them to each operation, which takes them over while it runs.
struct WindowAnswers {
  bool AssumeYes = false;  // -y
  bool YesToAll = false;   // -o+, or Yes to All during the operation
  bool NoToAll = false;    // -o-, or No to All
  // What the run has been told once and need not hear again: that the signing identity
  // is missing or unusable.
  bool IdentityWarned = false;
};

class Operation {
public:
  // stop: the front end's stop request, polled by CheckUserBreak; none for an operation
  // that nobody can cancel. progress: the counters the front end reads; none for an
  // operation nobody watches (it counts into its own).
  explicit Operation(UserInterface& ui, StopToken stop = {},
                     std::shared_ptr<ProgressCounters> progress = nullptr);
  ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  UserInterface& Ui() { return UserInterfaceRef; }
  ProgressCounters& Progress() { return *ProgressRef; }

  // Resets the command data to its defaults (open to EditCommand again), the exit code
  // to 0 and the progress counters to 0. Every adapter operation begins with it.
  void BeginOperation();

  // Wipes the password, frees the lists and deletes every output the operation created
  // and did not close. Every adapter operation ends with it, after a stop as well.
  void EndOperation();

  // Reports the kind's message and stops the operation with the exit code. The write
  // error names the current archive; write, read and close add the system error text.
  [[noreturn]] void RaiseError(ErrorKind kind, int exitCode);

  // Stops without a message: for callers that reported their own, and the user break.
  [[noreturn]] void StopOperation(int exitCode);

  // The warning rule: the exit code becomes code unless it is already higher, so a CRC
  // failure (3) is not hidden by a later warning (1).
  void RaiseExitCode(int code);

  // A numbered diagnostic row with the message alone.
  void Report(const std::string& text);
  // A numbered row about the current archive ("%s: %s" in the front ends).
  void ReportForArchive(const std::string& text);
  // The system's text for errno value `error`, one unnumbered row per line; nothing for 0.
  void ReportSystemError(int error);
  // Report + RaiseExitCode: the warning rule in one call.
  void Warn(const std::string& text, int exitCode = EXIT_WARNING);

  // Stops with exit code 255 when the user asked for a break. Checks in the first 100 ms
  // of the program's run do nothing.
  void CheckUserBreak();
  // Whether a break was asked for: by the front end's stop request or by the operation's
  // own Cancel answer.
  bool UserBreakRequested() const noexcept { return UserBreak || Stop.StopRequested(); }

  // The outputs table: at most MAX_CREATED_OUTPUTS entries; a create beyond that still
  // works, it is only not entered (its owner still deletes it on destruction).
  static constexpr std::size_t MAX_CREATED_OUTPUTS = 16;
  bool RegisterCreated(CreatedOutput* output);
  void UnregisterCreated(CreatedOutput* output);
  void DeleteCreatedFiles();

  // What the operation is to do; read-only for the operation itself, which keeps what it
  // works out from it in the objects that run it.
  const CommandData& Cmd = Command;
  // The command data to fill before the run: by the adapters, the front ends and tests.
  // Refused (std::logic_error) once LockCommand has marked the run as begun.
  CommandData& EditCommand();
  void LockCommand() { CommandLocked = true; }

  // The overwrite mode in effect: the command's, until Yes to All is answered to an
  // overwrite question (or handed in from an earlier operation of the command line),
  // which then holds for the rest of the operation.
  int OverwriteMode() const { return Answers.YesToAll ? static_cast<int>(OVERWRITE_ALL) : Cmd.OverwriteMode; }

  std::string CurrentArchiveName;  // messages about the archive carry it
  int ExitCode = EXIT_SUCCESS_CODE;
  unsigned ErrorCount = 0;         // numbered rows reported in this operation

  // The operation's own break: set by a prompt's Cancel answer, and by CheckUserBreak
  // when it sees the front end's stop request, so that a request cleared later does not
  // make a stopped operation go on.
  std::atomic<bool> UserBreak{false};

  // The "all" answers in force: the front end's at the start, plus what the prompts
  // answer during the operation. The front end takes them back when it ends.
  WindowAnswers Answers;

private:
  CommandData Command;
  bool CommandLocked = false;
  UserInterface& UserInterfaceRef;
  StopToken Stop;
  std::shared_ptr<ProgressCounters> ProgressRef;
  std::array<CreatedOutput*, MAX_CREATED_OUTPUTS> CreatedOutputs{};
};

}  // namespace qob
