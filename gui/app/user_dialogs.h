#pragma once
// The modal questions and notes of the main window, behind one interface: the window
// asks through it, the program shows message boxes and file dialogs, and tests answer
// from a script without a dialog on the screen.

#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace ambrix {

class UserDialogs {
 public:
  virtual ~UserDialogs() = default;
  virtual bool AskYesNo(const QString& title, const QString& text) = 0;
  virtual void ShowNote(const QString& title, const QString& text) = 0;
  virtual void ShowError(const QString& title, const QString& text) = 0;
  // A folder, or nothing when the user cancelled.
  virtual std::optional<QString> ChooseFolder(const QString& title, const QString& start) = 0;
  // A file mask, offered from the history; nothing when cancelled.
  virtual std::optional<QString> AskMask(const QString& title, const QStringList& history) = 0;
  // One of the places, in a menu at the point; nothing when none was chosen.
  virtual std::optional<QString> ChoosePlace(const QStringList& places, const QPoint& at) = 0;
  virtual void ShowAbout() = 0;
  // The archive an add goes to, proposed and edited as text; nothing when cancelled.
  virtual std::optional<QString> AskArchiveName(const QString& proposed) = 0;
  // The default password for later adds and extractions: empty clears it; nothing
  // when cancelled.
  virtual std::optional<QString> AskDefaultPassword() = 0;
  // The path to add to the favorites, proposed and edited; nothing when cancelled.
  virtual std::optional<QString> AskFavorite(const QString& proposed) = 0;
  // The favorites as organized, in their new order; nothing when cancelled. The
  // organizer's Add inserts currentFolder.
  virtual std::optional<QStringList> OrganizeFavorites(const QStringList& favorites,
                                                       const QString& currentFolder) = 0;
};

// The real dialogs, owned by the window.
class WidgetDialogs : public UserDialogs {
 public:
  explicit WidgetDialogs(QWidget* owner) : Owner(owner) {}
  bool AskYesNo(const QString& title, const QString& text) override;
  void ShowNote(const QString& title, const QString& text) override;
  void ShowError(const QString& title, const QString& text) override;
  std::optional<QString> ChooseFolder(const QString& title, const QString& start) override;
  std::optional<QString> AskMask(const QString& title, const QStringList& history) override;
  std::optional<QString> ChoosePlace(const QStringList& places, const QPoint& at) override;
  void ShowAbout() override;
  std::optional<QString> AskArchiveName(const QString& proposed) override;
  std::optional<QString> AskDefaultPassword() override;
  std::optional<QString> AskFavorite(const QString& proposed) override;
  std::optional<QStringList> OrganizeFavorites(const QStringList& favorites,
                                               const QString& currentFolder) override;

 private:
  QWidget* Owner;
};

}  // namespace ambrix
