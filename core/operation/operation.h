#pragma once
// The context of one running archive operation: what the design treats as process-wide
// state (the command data, the exit code, the error count, the current archive name, the
// user-break flag) lives here, one object per operation, passed by reference. Tests run
// operations side by side and the window program's worker threads cannot disturb one.

#include <array>
#include <atomic>
#include <chrono>
#include <string>

#include "core/operation/command_data.h"
#include "core/operation/exit_code.h"
#include "core/operation/operation_stopped.h"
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

class Operation {
public:
  explicit Operation(UserInterface& ui);
  ~Operation();
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;

  UserInterface& Ui() { return UserInterfaceRef; }

  // Resets the command data to its defaults (open to EditCommand again) and the exit code
  // to 0. Every adapter operation begins with it.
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
  // An unnumbered row about the current archive.
  void NoteForArchive(const std::string& text);
  // The system's text for errno value `error`, one unnumbered row per line; nothing for 0.
  void ReportSystemError(int error);
  // Report + RaiseExitCode: the warning rule in one call.
  void Warn(const std::string& text, int exitCode = EXIT_WARNING);

  // Stops with exit code 255 when the user asked for a break; otherwise lets the front
  // end process one waiting event. Checks in the first 100 ms of the program's run do
  // nothing, so that starting an operation costs no event processing.
  void CheckUserBreak();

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

  // The overwrite mode in effect: the command's, until the user answers "All" to an
  // overwrite question, which then holds for the rest of the operation.
  int OverwriteMode() const {
    return OverwriteAllAnswered ? static_cast<int>(OVERWRITE_ALL) : Cmd.OverwriteMode;
  }
  void AnswerOverwriteAll() { OverwriteAllAnswered = true; }

  std::string CurrentArchiveName;  // messages about the archive carry it
  int ExitCode = EXIT_SUCCESS_CODE;
  unsigned ErrorCount = 0;         // numbered rows reported in this operation

  // Set by the front end's Cancel (any thread); polled by CheckUserBreak.
  std::atomic<bool> UserBreak{false};

private:
  CommandData Command;
  bool CommandLocked = false;
  bool OverwriteAllAnswered = false;
  UserInterface& UserInterfaceRef;
  std::array<CreatedOutput*, MAX_CREATED_OUTPUTS> CreatedOutputs{};
};

}  // namespace qob
