#pragma once
// The status bar's parts: in front the drive of the listed folder (its icon, turned
// into the busy icon while the list is read, its free space in the tip; a click opens
// the menu of places) and the password indicator (lit while a default password is set;
// a click asks for it); then what is chosen in the file list, with a note (such as
// "Reading folder") in its place while the list is read; and what the list holds.

#include <QStatusBar>

class QLabel;
class QToolButton;

namespace ambrix {

class StatusParts : public QStatusBar {
  Q_OBJECT

 public:
  explicit StatusParts(QWidget* parent = nullptr);

  void ShowTexts(const QString& selection, const QString& total);
  void ShowBusy(const QString& text);
  // The drive part for the file system that holds folder.
  void ShowDrive(const QString& folder);
  void ShowPasswordSet(bool set);
  QString SelectionText() const;
  QString TotalText() const;
  QString DriveTip() const;
  bool PasswordShownSet() const { return PasswordSet; }

 signals:
  void DriveClicked();
  void PasswordClicked();

 private:
  QToolButton* Drive = nullptr;
  QToolButton* Password = nullptr;
  QLabel* Selection = nullptr;
  QLabel* Total = nullptr;
  bool PasswordSet = false;
  bool Busy = false;
};

}  // namespace ambrix
