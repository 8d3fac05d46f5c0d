#pragma once
// CommandWindow: the window an operation runs in. It shows what is done (the title, the
// action and the current file, or a status line, or the repair's message list), the bars
// drawn from the operation's progress counters, the elapsed time and, for adding, the
// estimated total time; its Cancel, its close box and the tray menu's "Break operation"
// ask the operation to stop, which then ends and closes the window. Background hides the
// program behind a tray icon whose tip (and, for adding, picture) shows the progress.
//
// The window never waits for the operation: it samples the counters on a timer and
// receives the operation's texts as queued signals (OperationRunner wires them).

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/operation/progress_counters.h"

class QLabel;
class QListWidget;
class QPushButton;
class QSystemTrayIcon;

namespace ambrix {

class ProgressBar;

// Which controls the window has: two bars and the estimate for adding, one bar for
// extracting and testing, a status line for the other commands, a message list for
// repairing.
enum class CommandWindowKind { Add, Extract, Other, Repair };

class CommandWindow : public QDialog {
  Q_OBJECT

 public:
  // How often the bars are redrawn from the counters.
  static constexpr int SAMPLE_INTERVAL_MS = 100;

  CommandWindow(QWidget* parent, CommandWindowKind kind, const QString& title);
  ~CommandWindow() override;

  CommandWindowKind Kind() const { return WindowKind; }

  // Draws the counters every SAMPLE_INTERVAL_MS until OperationEnded.
  void Watch(std::shared_ptr<const qob::ProgressCounters> counters);
  // The operation ended: the last counts are drawn, sampling stops and the window
  // leaves the background; closing it no longer asks for a stop.
  void OperationEnded();
  // Keeps the ended window open for reading: Cancel becomes Close.
  void MarkFinished();
  bool Ended() const { return HasEnded; }
  bool InBackground() const { return Background; }

  // What the window shows now.
  int FilePercent() const;     // the add window's upper bar
  int OverallPercent() const;  // the add window's lower bar, or the single bar
  QString ActionText() const;
  QString FileText() const;
  QString StatusText() const;
  QString ElapsedText() const;
  QString EstimateText() const;
  QStringList Lines() const;  // the repair window's list
  QString TrayTip() const;

 public slots:
  void ShowTitle(const QString& title);
  void ShowAction(const QString& action, const QString& name);
  void ShowStatus(const QString& text);
  // The operation's own text: the action line, or the status line of the windows that
  // have no action.
  void ShowOperationText(const QString& text);
  void AppendLine(const QString& text);
  void EnterBackground();
  void LeaveBackground();

 signals:
  // Cancel, the close box, Escape or "Break operation" while the operation runs.
  void stopRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Sample();
  void UpdateTray(int percent);

  const CommandWindowKind WindowKind;
  std::shared_ptr<const qob::ProgressCounters> Counters;
  std::uint64_t NameGeneration = 0;
  QTimer SampleTimer;
  QElapsedTimer Clock;  // started at the first sample with something to show
  bool HasEnded = false;
  bool Background = false;
  int LastTrayRows = -1;

  QLabel* Action = nullptr;
  QLabel* File = nullptr;
  QLabel* Status = nullptr;
  ProgressBar* FileBar = nullptr;
  QLabel* FilePercentText = nullptr;
  ProgressBar* OverallBar = nullptr;
  QLabel* OverallPercentText = nullptr;
  QLabel* Elapsed = nullptr;
  QLabel* Estimate = nullptr;
  QListWidget* MessageList = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* BackgroundButton = nullptr;
  QSystemTrayIcon* Tray = nullptr;
  QPointer<QWidget> HiddenMainWindow;
};

}  // namespace ambrix
