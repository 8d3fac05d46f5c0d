#pragma once
// The address box above the file list: an editable list that shows where the list is
// (a folder path, or the archive's path and its folder inside), offers the home folder
// and the mounted file systems (what stands in for drives), and goes where the user
// types or chooses.

#include <QComboBox>

namespace ambrix {

class AddressBox : public QComboBox {
  Q_OBJECT

 public:
  explicit AddressBox(QWidget* parent = nullptr);

  // Shows the current place; the list below keeps home and the mount points.
  void ShowLocation(const QString& text, const QIcon& icon);
  // Home and every mounted file system that is ready and no pseudo file system.
  static QStringList Places();

 signals:
  // A place chosen from the list or a path typed and ended with Enter.
  void PathChosen(const QString& path);

 private:
  void FillPlaces();
  bool Filling = false;
  QString Shown;  // the text ShowLocation put there: Enter on it goes nowhere new
};

}  // namespace ambrix
