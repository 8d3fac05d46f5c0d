#pragma once
// The organizer of favorites: the list in its order, with buttons to add the current
// folder, edit, delete and move the selected entries. Nothing is stored here; the caller
// takes Entries() after OK.

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace ambrix {

class OrganizeFavoritesDialog : public QDialog {
  Q_OBJECT

 public:
  OrganizeFavoritesDialog(const QStringList& favorites, const QString& currentFolder,
                          QWidget* parent = nullptr);

  QStringList Entries() const;

 private:
  void Show(const QStringList& list, const QList<int>& selected, int focused);
  QList<int> SelectedRows() const;

  QListWidget* List = nullptr;
  QString CurrentFolder;
};

}  // namespace ambrix
