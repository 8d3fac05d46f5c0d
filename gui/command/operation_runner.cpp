#include "gui/command/operation_runner.h"

#include <QThread>
#include <exception>

#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/shell/archive_shell.h"
#include "gui/command/command_window.h"
#include "gui/command/diagnostic_list.h"
#include "gui/command/program_services.h"

namespace ambrix {

OperationRunner::OperationRunner(CommandWindow* window, Job job, const qob::SettingsStore& settings,
                                 const qob::WindowAnswers& answers)
    : Window(window),
      UiObject(window),
      HostObject(UiObject, settings, qob::RunMode::Interactive),
      Work(std::move(job)) {
  HostObject.SetAnswers(answers);
  // Queued: the slots run on the window's thread, in the order the worker reported.
  const auto queued = Qt::QueuedConnection;
  connect(&UiObject, &WindowUi::archiveTitleShown, window, &CommandWindow::ShowTitle, queued);
  connect(&UiObject, &WindowUi::fileActionShown, window, &CommandWindow::ShowAction, queued);
  connect(&UiObject, &WindowUi::statusShown, window, &CommandWindow::ShowStatus, queued);
  connect(&UiObject, &WindowUi::operationTextShown, window, &CommandWindow::ShowOperationText, queued);
  connect(
      &UiObject, &WindowUi::soundRequested, this, [](int kind) { Sound(kind); }, queued);
  connect(
      &UiObject, &WindowUi::diagnosticAdded, this,
      [this](const QString& archive, const QString& text, bool numbered) {
        DiagnosticList::Report(archive, text, numbered, Window.data());
      },
      queued);
  connect(window, &CommandWindow::stopRequested, this, &OperationRunner::RequestStop);
}

OperationRunner::~OperationRunner() = default;

void OperationRunner::Start() {
  if (Worker) return;
  if (Window) Window->Watch(HostObject.Progress());
  Worker = QThread::create([this] {
    try {
      qob::ArchiveShell shell(HostObject);
      ExitCode = Work(shell, *this);
    } catch (const std::exception& error) {
      // The shell catches what the core throws; this is a fault of the job itself.
      UiObject.AddDiagnostic({std::string(), qob::LoadText(qob::TXT_ERROR) + ": " + error.what(), true});
      ExitCode = qob::EXIT_FATAL;
    }
    // Taken here, not when the window hears of the end: a Cancel between the two came
    // after the operation had ended and changes nothing.
    Stopped = HostObject.BreakRequested();
  });
  Worker->setParent(this);
  // Queued to the window's thread: the worker's last reports, posted before, come first.
  connect(Worker, &QThread::finished, this, &OperationRunner::WorkerEnded, Qt::QueuedConnection);
  Worker->start();
}

void OperationRunner::WorkerEnded() {
  Worker->wait();  // it has left its function; the wait only makes that visible here
  emit finished(ExitCode, Stopped, HostObject.Answers());
  deleteLater();
}

}  // namespace ambrix
