/*
 * Builds an operation's progress dialog from the kind it is given and keeps it current by polling
 * a shared ProgressCounters on SampleTimer, while texts arrive through the public slots. Which
 * controls exist depends on the kind, and every getter and slot checks its control pointer, so
 * calls meant for another kind do nothing or return empty values. Cancel, Escape, the close box
 * and the tray menu only emit stopRequested until OperationEnded sets HasEnded; after that the
 * dialog closes normally. EnterBackground and LeaveBackground swap the dialog and its main window
 * for a tray icon and back.
 */
#include "gui/command/command_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "gui/command/program_services.h"
#include "gui/command/progress_bar.h"
#include "gui/command/progress_display.h"

namespace ambrix {

namespace {

// Loads a resource text as a QString.
QString T(int id) {
  return QString::fromStdString(qob::LoadText(id));
}

QString PercentText(int percent) {
  // Right-aligned in four characters: 7 gives "   7%" and 100 gives " 100%".
  return QString::asprintf("%4d%%", percent);
}

QLabel* AddLabel(QWidget* owner, const char* name) {
  auto* label = new QLabel(owner);
  label->setObjectName(name);
  // Labels can be selected and copied with the mouse but not edited.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The tray picture at a percentage: the icon with a yellow column growing from the
// bottom of columns 5 to 7.
QIcon IconWithBar(const QIcon& icon, int rows) {
  // A 16-pixel pixmap of the icon; a null icon is replaced by a transparent one so the bar is
  // still drawn.
  QPixmap picture = icon.pixmap(16, 16);
  if (picture.isNull()) {
    picture = QPixmap(16, 16);
    picture.fill(Qt::transparent);
  }
  QPainter painter(&picture);
  // rows is the bar's height in pixels from the bottom edge: 4 fills pixel rows 12 to 15. Zero or
  // less leaves the picture as it is.
  if (rows > 0) painter.fillRect(QRect(5, 16 - rows, 3, rows), QColor(0xFF, 0xFF, 0x00));
  return QIcon(picture);
}

}  // namespace

CommandWindow::CommandWindow(QWidget* parent, CommandWindowKind kind, const QString& title)
    : QDialog(parent), WindowKind(kind) {
  setObjectName("commandWindow");
  // Adding names its archive once the files are scanned.
  setWindowTitle(title.isEmpty() && kind == CommandWindowKind::Add ? T(qob::TXT_PREPARING_FILES) : title);
  // Falls back to a standard style icon, so the tray icon and IconWithBar, which both start from
  // windowIcon, have a picture.
  if (windowIcon().isNull()) setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));

  auto* layout = new QVBoxLayout(this);
  // Add and Extract get the action line, bars and times; Other gets a status line; Repair, the
  // remaining kind, gets a message list.
  const bool perFile = kind == CommandWindowKind::Add || kind == CommandWindowKind::Extract;
  if (perFile) {
    Action = AddLabel(this, "actionText");
    File = AddLabel(this, "fileText");
    auto* line = new QHBoxLayout;
    line->addWidget(Action);
    line->addWidget(File, 1);
    layout->addLayout(line);

    auto* bars = new QGridLayout;
    FileBar = new ProgressBar(this);
    FileBar->setObjectName("fileBar");
    FilePercentText = AddLabel(this, "filePercent");
    FilePercentText->setText(PercentText(0));
    bars->addWidget(FileBar, 0, 0);
    bars->addWidget(FilePercentText, 0, 1);
    // Only Add gets the second, overall bar; Extract's single bar is FileBar.
    if (kind == CommandWindowKind::Add) {
      OverallBar = new ProgressBar(this);
      OverallBar->setObjectName("overallBar");
      OverallPercentText = AddLabel(this, "overallPercent");
      OverallPercentText->setText(PercentText(0));
      bars->addWidget(OverallBar, 1, 0);
      bars->addWidget(OverallPercentText, 1, 1);
    }
    layout->addLayout(bars);

    auto* times = new QGridLayout;
    Elapsed = AddLabel(this, "elapsedTime");
    Elapsed->setText(QString::fromStdString(FormatDuration(0)));
    times->addWidget(new QLabel(T(qob::TXT_ELAPSED_TIME), this), 0, 0);
    times->addWidget(Elapsed, 0, 1);
    // Likewise only Add gets the estimate; Extract shows just the elapsed time.
    if (kind == CommandWindowKind::Add) {
      Estimate = AddLabel(this, "estimatedTime");
      Estimate->setText(QString::fromStdString(FormatDuration(0)));
      times->addWidget(new QLabel(T(qob::TXT_ESTIMATED_TIME), this), 1, 0);
      times->addWidget(Estimate, 1, 1);
    }
    // Column 2 takes the spare width so the time values stay next to their captions.
    times->setColumnStretch(2, 1);
    layout->addLayout(times);
  } else if (kind == CommandWindowKind::Other) {
    Status = AddLabel(this, "statusText");
    layout->addWidget(Status);
  } else {
    MessageList = new QListWidget(this);
    MessageList->setObjectName("messageList");
    MessageList->setAccessibleName(title);
    layout->addWidget(MessageList);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  if (perFile) {
    BackgroundButton = new QPushButton(T(qob::TXT_BACKGROUND_BUTTON), this);
    BackgroundButton->setObjectName("backgroundButton");
    // Background and Help are not auto-default, so Enter always goes to Cancel.
    BackgroundButton->setAutoDefault(false);
    connect(BackgroundButton, &QPushButton::clicked, this, &CommandWindow::EnterBackground);
    buttons->addWidget(BackgroundButton);
  }
  CancelButton = new QPushButton(T(qob::TXT_CANCEL_BUTTON), this);
  CancelButton->setObjectName("cancelButton");
  CancelButton->setDefault(true);  // Enter stops, as Escape does; never sends the program away
  connect(CancelButton, &QPushButton::clicked, this, &CommandWindow::reject);
  buttons->addWidget(CancelButton);
  auto* help = new QPushButton(T(qob::TXT_HELP_BUTTON), this);
  help->setObjectName("helpButton");
  help->setAutoDefault(false);
  // Help opens the command window's help page and does not touch the operation.
  connect(help, &QPushButton::clicked, this, [] { ShowHelp(HELP_COMMAND_WINDOW); });
  buttons->addWidget(help);
  layout->addLayout(buttons);

  // Only the repair window gets a starting size; the others take their layout's size.
  if (MessageList) resize(480, 300);
  SampleTimer.setInterval(SAMPLE_INTERVAL_MS);
  // The timer is connected here but only started by Watch.
  connect(&SampleTimer, &QTimer::timeout, this, &CommandWindow::Sample);
}

CommandWindow::~CommandWindow() {
  delete Tray;
}

void CommandWindow::Watch(std::shared_ptr<const qob::ProgressCounters> counters) {
  Counters = std::move(counters);
  // A Watch with null counters still starts the timer, but Sample then returns at once.
  SampleTimer.start();
}

void CommandWindow::Sample() {
  if (!Counters) return;
  // Action exists only in Add and Extract windows, so File is set too. The name is read only when
  // the counters' generation differs from the last one seen, and an empty name keeps the old text.
  if (Action) {
    const std::uint64_t generation = Counters->NameGeneration();
    if (generation != NameGeneration) {
      NameGeneration = generation;
      const QString name = QString::fromStdString(Counters->CurrentName());
      if (!name.isEmpty()) File->setText(QFileInfo(name).fileName());
    }
  }
  const qob::ProgressCounters::Sample sample = Counters->Read();
  // Until the counters show progress nothing is drawn and the clock is not started, so elapsed
  // time counts from the first real progress.
  if (!qob::HasProgress(sample)) return;
  if (!Clock.isValid()) Clock.start();
  // Clamped to at least 1 ms, so the estimate never works from an elapsed time of zero.
  const std::int64_t elapsedMs = std::max<std::int64_t>(Clock.elapsed(), 1);
  // Whole seconds are shown: 2500 ms gives 2.
  if (Elapsed) Elapsed->setText(QString::fromStdString(FormatDuration(elapsedMs / 1000)));

  int shown = 0;
  if (WindowKind == CommandWindowKind::Add) {
    const int file = BarPercent(sample.FileDone, sample.FileTotal);
    shown = BarPercent(sample.OverallDone, sample.OverallTotal);
    FileBar->SetPercent(file);
    FilePercentText->setText(PercentText(file));
    // The overall bar also gets the packed output, as a percentage of the same overall total.
    OverallBar->SetPercent(shown, BarPercent(sample.PackedOutput, sample.OverallTotal));
    OverallPercentText->setText(PercentText(shown));
    Estimate->setText(QString::fromStdString(
        FormatDuration(EstimatedTotalSeconds(sample.OverallDone, sample.OverallTotal, elapsedMs))));
  } else if (FileBar) {
    shown = qob::ShownPercent(sample);
    FileBar->SetPercent(shown);
    FilePercentText->setText(PercentText(shown));
  }
  // shown stays 0 for windows without bars; UpdateTray then only refreshes their tip.
  UpdateTray(shown);
}

void CommandWindow::OperationEnded() {
  // HasEnded is set first, so the final Sample draws normally and from here on closing and Cancel
  // close the dialog and EnterBackground refuses.
  HasEnded = true;
  Sample();
  // The timer stops only after the last sample, so the final counts are on screen.
  SampleTimer.stop();
  LeaveBackground();
}

void CommandWindow::MarkFinished() {
  CancelButton->setText(T(qob::TXT_CLOSE));
  // Focus moves to the renamed button, so Enter or Space closes the finished window.
  CancelButton->setFocus();
}

int CommandWindow::FilePercent() const {
  return FileBar ? FileBar->Percent() : 0;
}

int CommandWindow::OverallPercent() const {
  // A window without an overall bar reports its single bar, and one with no bar reports 0.
  if (OverallBar) return OverallBar->Percent();
  return FileBar ? FileBar->Percent() : 0;
}

QString CommandWindow::ActionText() const {
  return Action ? Action->text() : QString();
}

QString CommandWindow::FileText() const {
  return File ? File->text() : QString();
}

QString CommandWindow::StatusText() const {
  return Status ? Status->text() : QString();
}

QString CommandWindow::ElapsedText() const {
  return Elapsed ? Elapsed->text() : QString();
}

QString CommandWindow::EstimateText() const {
  return Estimate ? Estimate->text() : QString();
}

QStringList CommandWindow::Lines() const {
  QStringList lines;
  if (MessageList)
    for (int row = 0; row < MessageList->count(); ++row) lines << MessageList->item(row)->text();
  return lines;
}

QString CommandWindow::TrayTip() const {
  return Tray ? Tray->toolTip() : QString();
}

void CommandWindow::ShowTitle(const QString& title) {
  if (windowTitle() != title) setWindowTitle(title);
  // The add window's tip shows the percentage instead, set by UpdateTray.
  if (Tray && WindowKind != CommandWindowKind::Add) Tray->setToolTip(title);
}

void CommandWindow::ShowAction(const QString& action, const QString& name) {
  if (!Action) {
    // Without an action line, action and name are joined into the status line: "Testing" and
    // "a.zip" give "Testing a.zip", and an empty action gives the name alone. Only the Other kind
    // has that line, so a repair window shows nothing.
    ShowStatus(action.isEmpty() ? name : action + " " + name);
    return;
  }
  Action->setText(action);
  // Only the file name is shown; the directory part is dropped.
  File->setText(QFileInfo(name).fileName());
}

void CommandWindow::ShowStatus(const QString& text) {
  if (Status) Status->setText(text);
}

void CommandWindow::ShowOperationText(const QString& text) {
  // The text goes to the action line when there is one, else to the repair list, else to the
  // status line.
  if (Action) {
    ShowAction(text, QString());
  } else if (MessageList) {
    AppendLine(text);
  } else {
    ShowStatus(text);
  }
}

void CommandWindow::AppendLine(const QString& text) {
  if (!MessageList) return;
  MessageList->addItem(text);
  // Each new line is scrolled into view.
  MessageList->scrollToBottom();
}

void CommandWindow::EnterBackground() {
  // Does nothing when already in the background or after the operation ended.
  if (Background || HasEnded) return;
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    // No tray to go to: out of the way, on the task bar.
    showMinimized();
    return;
  }
  // Tray is created here and deleted by LeaveBackground or the destructor.
  Tray = new QSystemTrayIcon(windowIcon(), this);
  auto* menu = new QMenu(this);
  menu->addAction(T(qob::TXT_RESTORE), this, &CommandWindow::LeaveBackground);
  menu->addAction(T(qob::TXT_BREAK_OPERATION), this, [this] { emit stopRequested(); });
  Tray->setContextMenu(menu);
  connect(Tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Only the Trigger activation restores the window; the other reasons are ignored here.
    if (reason == QSystemTrayIcon::Trigger) LeaveBackground();
  });
  Tray->setToolTip(WindowKind == CommandWindowKind::Add
                       ? QString::fromStdString(qob::Text(qob::TXT_PERCENT_DONE, {0}))
                       : windowTitle());
  Tray->show();
  Background = true;
  // Resetting LastTrayRows makes UpdateTray draw the icon's picture even at a bar height it drew
  // before.
  LastTrayRows = -1;
  UpdateTray(OverallPercent());
  hide();
  // The parent's top-level window is hidden too and kept in a QPointer, which becomes null if that
  // window is destroyed meanwhile.
  if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr) {
    HiddenMainWindow = main;
    main->hide();
  }
}

void CommandWindow::LeaveBackground() {
  if (!Background) return;
  Background = false;
  Tray->hide();
  // LeaveBackground can run from the tray's own activated signal, so the icon is deleted later
  // rather than inside that signal.
  Tray->deleteLater();
  Tray = nullptr;
  // The main window is shown again before the dialog, which is then raised and activated on top of
  // it.
  if (HiddenMainWindow) HiddenMainWindow->show();
  HiddenMainWindow = nullptr;
  show();
  raise();
  activateWindow();
}

void CommandWindow::UpdateTray(int percent) {
  if (!Tray) return;
  if (WindowKind != CommandWindowKind::Add) {
    // Windows other than Add only mirror the title in the tip, setting it when the title changed.
    if (Tray->toolTip() != windowTitle()) Tray->setToolTip(windowTitle());
    return;
  }
  Tray->setToolTip(QString::fromStdString(qob::Text(qob::TXT_PERCENT_DONE, {percent})));
  // The picture is redrawn only when the bar height changes, not on every percent step.
  const int rows = TrayBarRows(percent);
  if (rows == LastTrayRows) return;
  LastTrayRows = rows;
  Tray->setIcon(IconWithBar(windowIcon(), rows));
}

void CommandWindow::closeEvent(QCloseEvent* event) {
  // After the end the close box closes the dialog normally.
  if (HasEnded) {
    QDialog::closeEvent(event);
    return;
  }
  // The operation closes the window when it has stopped.
  event->ignore();
  emit stopRequested();
}

void CommandWindow::reject() {
  if (HasEnded) {
    QDialog::reject();
    return;
  }
  // While running, Cancel, Escape and Enter on the default Cancel button only ask for a stop; the
  // dialog stays open.
  emit stopRequested();
}

void CommandWindow::keyPressEvent(QKeyEvent* event) {
  // F1 opens the window's key help and is not passed on to QDialog.
  if (event->key() == Qt::Key_F1) {
    ShowHelp(HELP_COMMAND_WINDOW_KEY);
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace ambrix
