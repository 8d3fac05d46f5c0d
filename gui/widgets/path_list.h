#pragma once
// The two lists of paths of the main menu, kept in the settings as the values "0", "1",
// ... of their key, in display order (the first empty or missing value ends a list):
// the history of opened archives, newest first, and the user's favorite folders and
// archives, in the user's order.

#include <QString>
#include <QStringList>

namespace qob {
class SettingsStore;
}

namespace ambrix {

class PathList {
 public:
  enum class Kind { History, Favorites };

  PathList(const qob::SettingsStore& settings, Kind kind) : Settings(settings), Which(kind) {}

  // 16 archives in the history, 1024 favorites.
  int Limit() const { return Which == Kind::History ? 16 : 1024; }
  QStringList Entries() const;
  // History: the path becomes the newest entry, once; the oldest beyond the limit drops.
  // Favorites: a path not yet there goes last; a full list has its last entry replaced.
  // Paths are compared with their case, as Linux file names are.
  void Add(const QString& path) const;
  // Writes the list as given (at most the limit), leaving no value behind it.
  void Store(const QStringList& entries) const;
  // History: the archives that no longer exist leave the list.
  void DropMissing() const;
  void Clear() const;

  // A menu item's text: favorites numbered "&1" ... "&0" for the first ten, the others
  // indented alike; history items the path alone. Paths longer than 80 characters keep
  // their start and as much of the end as fits.
  QString MenuText(int index, const QString& path) const;
  static QString Shortened(const QString& path, int width = 80);

 private:
  const qob::SettingsStore& Settings;
  Kind Which;
};

}  // namespace ambrix
