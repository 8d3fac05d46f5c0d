/*
 * Opens one command window per operation and starts an OperationRunner on it. When the runner
 * reports its end, the handler carries the window-level answers over to the next operation, asks
 * for a beep after long runs, and closes or keeps the window. A counter of unfinished operations
 * and the carried answers are file-local state used on the window's thread.
 */
#include "gui/command/run_operation.h"

#include <chrono>

#include "gui/command/diagnostic_list.h"
#include "gui/command/operation_runner.h"
#include "gui/command/program_services.h"

namespace ambrix {

namespace {

// An operation that ran longer than this beeps at its end, unless it was stopped.
constexpr std::chrono::milliseconds LONG_OPERATION{10000};

// Raised when an operation starts and lowered in its finished handler.
int Running = 0;
// Each new runner starts from these answers, and each finished one replaces them.
qob::WindowAnswers KeptAnswers;

}  // namespace

void RunOperation(QWidget* parent, const QString& title, std::function<int(qob::ArchiveShell&)> job,
                  std::function<void(int exitCode)> onDone) {
  // Adapts a job that does not need the runner, with the default look.
  RunOperation(
      parent, title,
      [job = std::move(job)](qob::ArchiveShell& shell, OperationRunner&) { return job(shell); },
      std::move(onDone), OperationLook());
}

OperationRunner* RunOperation(QWidget* parent, const QString& title,
                              std::function<int(qob::ArchiveShell&, OperationRunner&)> job,
                              std::function<void(int exitCode)> onDone, const OperationLook& look) {
  auto* window = new CommandWindow(parent, look.Kind, title);
  // The window deletes itself when closed, whether it is closed at the end or later by the user.
  window->setAttribute(Qt::WA_DeleteOnClose);
  // Without a parent, the window blocks the whole application.
  window->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
  auto* runner = new OperationRunner(window, std::move(job), ProgramSettings(), KeptAnswers);
  runner->SetKeepOpen(look.KeepOpen);
  ++Running;
  const auto started = std::chrono::steady_clock::now();
  QObject::connect(runner, &OperationRunner::finished, window,
                   [window, runner, started, onDone = std::move(onDone)](int exitCode, bool stopped,
                                                                         const qob::WindowAnswers& answers) {
                     KeptAnswers = answers;
                     // NoToAll is cleared so that it never carries into the next operation; the
                     // other answers do.
                     KeptAnswers.NoToAll = false;
                     --Running;
                     window->OperationEnded();
                     // A 12-second run that was not stopped asks for a beep; a stopped run or a
                     // 9-second one does not.
                     if (!stopped && std::chrono::steady_clock::now() - started > LONG_OPERATION) Sound(0);
                     if (runner->KeepOpen()) {
                       window->MarkFinished();
                     } else {
                       window->close();
                     }
                     if (DiagnosticList* list = DiagnosticList::Existing()) list->activateWindow();
                     if (onDone) onDone(exitCode);
                   });
  window->show();
  runner->Start();
  return runner;
}

bool OperationRunning() {
  return Running > 0;
}

void SetWindowAnswers(const qob::WindowAnswers& answers) {
  KeptAnswers = answers;
}

qob::WindowAnswers WindowAnswers() {
  return KeptAnswers;
}

}  // namespace ambrix
