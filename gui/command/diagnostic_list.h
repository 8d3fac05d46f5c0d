#pragma once
// DiagnosticList: the window "Ambrix: Diagnostic messages" that collects the errors and
// warnings operations report, with running numbers, without interrupting them. One per
// program: made at the first row after it was closed (its numbering then starts again),
// modeless and without owner, so that it stays while windows come and go. Every row
// also goes to the log when General/Log is set, and beeps as General/Sound allows.
//
// Window's thread only: WindowUi's reports reach it queued.

#include <QDialog>
#include <QString>

class QTreeWidget;

namespace ambrix {

class DiagnosticList : public QDialog {
  Q_OBJECT

 public:
  // Adds a row, making the list first when none is open. archive: the archive the
  // message is about, or empty; the row shows its file name before the message.
  // commandWindow: the command window of the operation that reported, or none; a new
  // list is placed below its top so that it does not hide the bars.
  static void Report(const QString& archive, const QString& text, bool numbered,
                     QWidget* commandWindow = nullptr);
  // The open list, or none.
  static DiagnosticList* Existing();
  // Numbered rows since the program started; never reset, so a caller compares it
  // before and after an operation.
  static int ErrorCount();

  int Rows() const;
  // The "#" column ("" for an unnumbered row) and the message of a row.
  QString RowNumber(int row) const;
  QString RowText(int row) const;
  // Every row as "%4d   message", numbered by its position, one line each.
  QString RowsAsText() const;

 public slots:
  void CopyToClipboard() const;
  // Empties the list; the numbering starts again.
  void Clear();

 private:
  DiagnosticList();
  ~DiagnosticList() override;
  void AddRow(const QString& text, bool numbered);

  QTreeWidget* List;
  int LastNumber = 0;
};

}  // namespace ambrix
