/*
 * Reads and writes the history and favorites lists in the settings store, one section for each
 * kind, with each value named by its position. Every change reads the whole list with Entries,
 * edits it as a QStringList and writes it back whole with Store.
 */
#include "gui/widgets/path_list.h"

#include <QFileInfo>
#include <string>

#include "core/settings/settings_store.h"
#include "core/settings/settings_table.h"

namespace ambrix {

namespace {

std::string_view SectionOf(PathList::Kind kind) {
  return kind == PathList::Kind::History ? qob::SECTION_ARC_HISTORY : qob::SECTION_FAVORITES;
}

}  // namespace

QStringList PathList::Entries() const {
  QStringList list;
  const qob::SettingsView view = Settings.Read();
  // Reading stops at the limit or at the first missing or empty value, so values beyond a gap are
  // not read.
  for (int i = 0; i < Limit(); ++i) {
    const std::optional<std::string> entry = view.FindText(SectionOf(Which), std::to_string(i));
    if (!entry || entry->empty()) break;
    list.append(QString::fromStdString(*entry));
  }
  return list;
}

void PathList::Add(const QString& path) const {
  QStringList list = Entries();
  // Favorites: a path already in the list leaves it as it is; at the limit, the last entry gives
  // way to the new one.
  if (Which == Kind::Favorites) {
    if (list.contains(path)) return;
    if (list.size() >= Limit()) list.removeLast();
    list.append(path);
  } else {
    // History: the path moves to the front, and Store cuts the list to 16 entries, dropping the
    // oldest.
    list.removeAll(path);
    list.prepend(path);
  }
  Store(list);
}

void PathList::Store(const QStringList& entries) const {
  // One rewrite for the key, then one for each value: the list never has a hole.
  Settings.DeleteKey(SectionOf(Which));
  for (int i = 0; i < entries.size() && i < Limit(); ++i)
    Settings.WriteText(SectionOf(Which), std::to_string(i), entries[i].toStdString());
}

void PathList::DropMissing() const {
  const QStringList list = Entries();
  QStringList existing;
  for (const QString& path : list)
    if (QFileInfo::exists(path)) existing.append(path);
  // The settings are rewritten only when something was dropped.
  if (existing.size() != list.size()) Store(existing);
}

void PathList::Clear() const {
  Settings.DeleteKey(SectionOf(Which));
}

QString PathList::MenuText(int index, const QString& path) const {
  // "&&" keeps an ampersand in a path from turning into a mnemonic.
  QString escaped = Shortened(path);
  escaped.replace('&', QStringLiteral("&&"));
  if (Which == Kind::History) return escaped;
  // (index + 1) % 10 numbers the tenth item 0: index 9 gives "&0".
  if (index < 10) return QStringLiteral("&%1   %2").arg((index + 1) % 10).arg(escaped);
  return QStringLiteral("     ") + escaped;
}

QString PathList::Shortened(const QString& path, int width) {
  // Example with width 80: "/home/..." keeps "/home/" (its second slash is at 5, under 40), then
  // "..." and the last 71 characters, 80 in all. A path with no second slash, or with a first part
  // that is too long, keeps only the dots and the end.
  if (path.size() <= width) return path;
  // The root stays, so that the user sees where the path lives.
  const int rootEnd = path.indexOf('/', 1);
  const QString root = rootEnd > 0 && rootEnd < width / 2 ? path.left(rootEnd + 1) : QString();
  const QString dots = QStringLiteral("...");
  return root + dots + path.right(width - root.size() - dots.size());
}

}  // namespace ambrix
