/*
 * Keeps a single modeless diagnostic window in the file-scope pointer OpenList: Report creates and
 * shows it when none is open, appends a row, counts numbered rows and passes the message on to the
 * log. The window deletes itself on close and its destructor clears OpenList, so the next Report
 * makes a fresh window whose numbering starts at 1. NumberedRows lives outside any window and
 * keeps counting across windows and clears, while LastNumber belongs to one window.
 */
#include "gui/command/diagnostic_list.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "core/log/log_writer.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "gui/command/program_services.h"

namespace ambrix {

namespace {

// How far below the command window's top a new list opens.
constexpr int BELOW_COMMAND_WINDOW = 100;

// Points to the open list, or null when none is open.
DiagnosticList* OpenList = nullptr;
int NumberedRows = 0;

QString T(int id) {
  return QString::fromStdString(qob::LoadText(id));
}

// Logs the message; a log that cannot be opened is said once per program, in the list.
void Log(const QString& archive, const QString& text) {
  // The writer is kept across calls and made again only when the log path changes; failureShown
  // keeps an open failure to one row per program.
  static std::optional<qob::LogWriter> writer;
  static bool failureShown = false;
  const std::optional<std::string>& path = LogPath();
  // Without a log path nothing is logged.
  if (!path) return;
  if (!writer || writer->Path() != *path) writer.emplace(ProgramSettings(), *path);
  if (writer->Append(archive.toStdString(), text.toStdString()) == qob::LogResult::CANNOT_OPEN &&
      !failureShown) {
    failureShown = true;
    // The failure becomes a numbered row without archive; its own Log call fails again, but
    // failureShown is already set, so the report does not recurse.
    DiagnosticList::Report(QString(), QString::fromStdString(qob::Text(qob::TXT_CANNOT_OPEN, {*path})), true);
  }
}

}  // namespace

DiagnosticList::DiagnosticList() {
  setObjectName("diagnosticList");
  // Closing deletes the window, and the destructor then clears OpenList.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(T(qob::TXT_DIAGNOSTIC_CAPTION));
  setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));

  List = new QTreeWidget(this);
  List->setObjectName("diagnosticRows");
  List->setAccessibleName(T(qob::TXT_DIAGNOSTIC_CAPTION));
  List->setColumnCount(2);
  List->setHeaderLabels({T(qob::TXT_COLUMN_NUMBER), T(qob::TXT_COLUMN_MESSAGE)});
  List->setRootIsDecorated(false);
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  List->setUniformRowHeights(true);
  List->header()->setStretchLastSection(true);

  auto* close = new QPushButton(T(qob::TXT_CLOSE_ACCEL), this);
  auto* copy = new QPushButton(T(qob::TXT_COPY_TO_CLIPBOARD), this);
  auto* clear = new QPushButton(T(qob::TXT_CLEAR_BUTTON), this);
  copy->setObjectName("copyButton");
  clear->setObjectName("clearButton");
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  connect(copy, &QPushButton::clicked, this, &DiagnosticList::CopyToClipboard);
  connect(clear, &QPushButton::clicked, this, &DiagnosticList::Clear);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(copy);
  buttons->addWidget(clear);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List);
  layout->addLayout(buttons);
  resize(520, 240);
}

DiagnosticList::~DiagnosticList() {
  if (OpenList == this) OpenList = nullptr;
}

DiagnosticList* DiagnosticList::Existing() {
  return OpenList;
}

int DiagnosticList::ErrorCount() {
  return NumberedRows;
}

void DiagnosticList::Report(const QString& archive, const QString& text, bool numbered,
                            QWidget* commandWindow) {
  // Sound(1) is called for every report, before the row is added.
  Sound(1);
  if (!OpenList) {
    OpenList = new DiagnosticList;
    // Placed below the command window's top only when that window is showing and not minimised;
    // the list keeps its own x position.
    if (commandWindow && commandWindow->isVisible() && !commandWindow->isMinimized())
      OpenList->move(OpenList->x(), commandWindow->y() + BELOW_COMMAND_WINDOW);
    OpenList->show();
  }
  // Archive "/tmp/a.zip" and text "CRC error" show as "a.zip: CRC error"; the log still gets the
  // full archive path and the bare text.
  const QString shown = archive.isEmpty() ? text : QFileInfo(archive).fileName() + ": " + text;
  OpenList->AddRow(shown, numbered);
  // Unnumbered rows, such as notes, do not count towards ErrorCount.
  if (numbered) ++NumberedRows;
  Log(archive, text);
}

void DiagnosticList::AddRow(const QString& text, bool numbered) {
  auto* item = new QTreeWidgetItem(List);
  // Numbers come from the window's own counter, so they restart at 1 in a new or cleared list; an
  // unnumbered row leaves the column empty and does not advance it.
  item->setText(0, numbered ? QString::number(++LastNumber) : QString());
  item->setText(1, text);
  // The number column is resized on each row, since numbers grow wider.
  List->resizeColumnToContents(0);
  List->scrollToItem(item);
}

int DiagnosticList::Rows() const {
  return List->topLevelItemCount();
}

QString DiagnosticList::RowNumber(int row) const {
  return List->topLevelItem(row)->text(0);
}

QString DiagnosticList::RowText(int row) const {
  return List->topLevelItem(row)->text(1);
}

QString DiagnosticList::RowsAsText() const {
  QString text;
  // Rows are numbered by position here, not by the "#" column, so unnumbered rows get numbers too:
  // the third row starts "   3   ".
  for (int row = 0; row < Rows(); ++row) text += QString::asprintf("%4d   ", row + 1) + RowText(row) + "\n";
  return text;
}

void DiagnosticList::CopyToClipboard() const {
  ambrix::CopyToClipboard(RowsAsText());
}

void DiagnosticList::Clear() {
  // NumberedRows is left as it is, so ErrorCount keeps counting after a clear.
  List->clear();
  LastNumber = 0;
}

}  // namespace ambrix
