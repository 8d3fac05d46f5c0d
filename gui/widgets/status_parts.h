#pragma once
// The status bar's parts: what is chosen in the file list and what the list holds, with
// a note (such as "Reading folder") in front while the list is read.

#include <QStatusBar>

class QLabel;

namespace ambrix {

class StatusParts : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusParts(QWidget* parent = nullptr);

  void ShowTexts(const QString& selection, const QString& total);
  void ShowBusy(const QString& text);
  QString SelectionText() const;
  QString TotalText() const;

 private:
  QLabel* Selection = nullptr;
  QLabel* Total = nullptr;
};

}  // namespace ambrix
