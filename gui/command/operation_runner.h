#pragma once
// OperationRunner: one operation on a worker thread of its own. It owns what the worker
// uses (the WindowUi, a CommandHost over it and the settings), makes the job's
// ArchiveShell on the worker, wires the WindowUi's reports to the command window and the
// diagnostic list, and lets the window sample the host's progress counters.
//
// A stop goes through the host's stop source, which the operation polls; asking it after
// the operation ended touches nothing. The runner lives on the window's thread, ends
// itself once the worker has ended and it has said so, and never waits for the worker
// while the worker may be waiting for a dialog.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

#include "formats/interfaces/command_host.h"
#include "gui/command/window_ui.h"

class QThread;

namespace qob {
class ArchiveShell;
}

namespace ambrix {

class CommandWindow;

class OperationRunner : public QObject {
  Q_OBJECT

 public:
  // The job runs on the worker with its shell and this runner (for its WindowUi).
  using Job = std::function<int(qob::ArchiveShell&, OperationRunner&)>;

  // window: where the texts, the progress and the dialogs go. answers: the window-level
  // "all" answers the operation starts with.
  OperationRunner(CommandWindow* window, Job job, const qob::SettingsStore& settings,
                  const qob::WindowAnswers& answers);
  ~OperationRunner() override;

  // Starts the worker; once only.
  void Start();
  // From the window's thread, at any time.
  void RequestStop() { HostObject.RequestBreak(); }

  WindowUi& Ui() { return UiObject; }
  // Whether the window stays open for reading after the end; the job may change it.
  void SetKeepOpen(bool keep) { KeepWindowOpen = keep; }
  bool KeepOpen() const { return KeepWindowOpen; }
  qob::CommandHost& Host() { return HostObject; }

 signals:
  // On the window's thread after the worker ended, with the job's exit code, whether a
  // stop was asked and the "all" answers the operation handed back.
  void finished(int exitCode, bool stopped, const qob::WindowAnswers& answers);

 private:
  void WorkerEnded();

  QPointer<CommandWindow> Window;
  WindowUi UiObject;
  qob::CommandHost HostObject;
  Job Work;
  QThread* Worker = nullptr;
  // Written by the worker, read after it ended.
  int ExitCode = 0;
  bool Stopped = false;
  std::atomic<bool> KeepWindowOpen{false};
};

}  // namespace ambrix
