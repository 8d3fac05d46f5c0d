#pragma once
// The one way the window program runs an archive operation: on a worker thread, inside a
// command window that is modal to the window that started it.

#include <QString>
#include <QWidget>
#include <functional>

#include "core/operation/operation.h"
#include "gui/command/command_window.h"

namespace qob {
class ArchiveShell;
}

namespace ambrix {

// How the command window looks and what it does at the end.
struct OperationLook {
  CommandWindowKind Kind = CommandWindowKind::Extract;
  // Keep the window open for reading after the end (the repair's messages), with
  // Cancel become Close; else the window closes itself.
  bool KeepOpen = false;
};

// Runs job on a worker thread inside a command window (modal to parent). The job gets an
// ArchiveShell of its own, made on the worker over the command window's host; onDone runs
// on the window's thread with the job's exit code. Returns at once.
void RunOperation(QWidget* parent, const QString& title, std::function<int(qob::ArchiveShell&)> job,
                  std::function<void(int exitCode)> onDone);
// The same with the window's look, for a job that talks to the window through the
// runner as well. Returns the runner, which lives until onDone has run (tests watch its
// WindowUi).
class OperationRunner;
OperationRunner* RunOperation(QWidget* parent, const QString& title,
                              std::function<int(qob::ArchiveShell&, OperationRunner&)> job,
                              std::function<void(int exitCode)> onDone, const OperationLook& look);

// The busy count the main window's busy rules read (a command window is open).
bool OperationRunning();

// The window-level "all" answers the next operation starts with (the command line's -y,
// -o+ and -o-). Each operation hands back what it answered; at its end the No to All
// answer is dropped, and Yes to All never outlives an operation of the window.
void SetWindowAnswers(const qob::WindowAnswers& answers);
qob::WindowAnswers WindowAnswers();

}  // namespace ambrix
