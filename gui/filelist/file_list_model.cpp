/*
 * Keeps the list's rows and serves them to the views. Append builds each row's shown name, type
 * text and collation key once, on the window's thread. StartSort sorts a copy of the rows on
 * SortThread and posts back only a permutation. ApplyOrder uses that permutation only while its
 * ticket is still the latest and the row count still matches, so Reset, Append and AddParentRow
 * refuse stale orders through ForgetSort. The view's selection lives in persistent indexes that
 * ApplyOrder remaps, while the marks are stored in the rows and painted with the palette's
 * highlight.
 */
#include "gui/filelist/file_list_model.h"

#include <QApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QLocale>
#include <QMimeDatabase>
#include <QPalette>
#include <algorithm>

#include "core/resources/texts.h"

namespace ambrix {

namespace {

// Ids handed to qob::LoadText for the header titles and the type texts.
enum TextNumber {
  TEXT_FILE = 105,
  TEXT_NAME = 110,
  TEXT_SIZE = 111,
  TEXT_TYPE = 112,
  TEXT_PACKED = 113,
  TEXT_MODIFIED = 114
};

QString Text(int id) {
  return QString::fromStdString(qob::LoadText(id));
}

// The extension with its dot, as the caches key it; empty when the name has none.
QString ExtensionOf(const QString& name) {
  // The dot > 0 test gives a name whose only dot comes first, such as ".profile", no extension.
  // "Report.TXT" gives ".txt", so names that differ only in case share one cache entry.
  const int dot = name.lastIndexOf('.');
  return dot > 0 ? name.mid(dot).toLower() : QString();
}

// True only when there is no lower-case letter and at least one capital: "README.1" is true,
// "1234" is false because it has no letter, and "Readme" is false.
bool AllCapitals(const QString& name) {
  bool anyLetter = false;
  for (const QChar c : name) {
    if (c.isLower()) return false;
    anyLetter = anyLetter || c.isUpper();
  }
  return anyLetter;
}

// Converts to local time and joins the locale's short date and short time with a space.
QString ModifiedText(std::int64_t seconds) {
  const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
  const QLocale locale;
  return locale.toString(time.date(), QLocale::ShortFormat) + ' ' +
         locale.toString(time.time(), QLocale::ShortFormat);
}

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {
  // The context has no parent so that it can move to the sorting thread. The finished connection
  // deletes it over there once the thread's loop stops.
  SortContext = new QObject;
  SortContext->moveToThread(&SortThread);
  connect(&SortThread, &QThread::finished, SortContext, &QObject::deleteLater);
  SortThread.setObjectName(QStringLiteral("list sorter"));
  SortThread.start();
}

FileListModel::~FileListModel() {
  // A sort in hand ends with the thread; the order it posts is dropped with the model.
  LatestSort.store(0);
  SortThread.quit();
  // After the wait, no lambda on SortContext is still running against this model while its members
  // are destroyed.
  SortThread.wait();
}

void FileListModel::Reset(bool archiveMode) {
  // This comes before the reset so that an order computed from the old rows can no longer be
  // applied.
  ForgetSort();
  beginResetModel();
  const bool columnsChange = archiveMode != Archive;
  Archive = archiveMode;
  // Freeing 50,000 rows takes the window's thread a noticeable while: the sorting
  // thread frees them instead.
  QMetaObject::invokeMethod(SortContext, [old = std::move(Rows)] {}, Qt::QueuedConnection);
  // A moved-from vector is valid but unspecified, so it is cleared to be surely empty.
  Rows.clear();
  NewFolderRow = -1;
  endResetModel();
  // columnCount already reflects the new mode here, so the range covers 4 or 5 sections.
  if (columnsChange) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void FileListModel::Append(const std::vector<qob::ListItem>& items) {
  // Returning early also avoids a beginInsertRows whose last row lies before its first.
  if (items.empty()) return;
  ForgetSort();
  const int first = rowCount();
  // For example, 10 rows plus 3 items inserts rows 10 to 12.
  beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
  Rows.reserve(Rows.size() + items.size());
  for (const qob::ListItem& item : items) {
    ListRow row;
    row.Item = item;
    row.Name = QString::fromStdString(item.Name);
    row.TypeText = TypeTextFor(item, row.Name);
    // The key is made here so that the sorting thread compares ready keys instead of collating
    // names.
    row.NameKey = NameSortKey(row.Name);
    Rows.push_back(std::move(row));
  }
  endInsertRows();
}

void FileListModel::AddParentRow() {
  ListRow row;
  row.Name = QStringLiteral("..");
  row.Item.Name = "..";
  row.Item.Attributes = 0x10;
  // Parent keeps this row first in RowBefore, unmarkable in SetMarked, uneditable in flags and out
  // of Counts.
  row.Parent = true;
  row.TypeText = TypeTextFor(row.Item, row.Name);
  ForgetSort();
  const int at = rowCount();
  beginInsertRows({}, at, at);
  Rows.push_back(std::move(row));
  endInsertRows();
}

int FileListModel::AddNewFolderRow(const QString& name) {
  qob::ListItem item;
  item.Name = name.toStdString();
  item.Attributes = 0x10;
  item.Modified = QDateTime::currentSecsSinceEpoch();
  // Going through Append also drops any sort in hand. NewFolderRow then lets flags make this row
  // editable even in archive mode.
  Append({item});
  NewFolderRow = rowCount() - 1;
  return NewFolderRow;
}

void FileListModel::StartSort(int sortKey) {
  // Each sort takes a fresh ticket. A queued sort whose ticket is no longer the latest returns at
  // once without sorting.
  const quint64 ticket = LatestSort.load() + 1;
  LatestSort.store(ticket);
  SortInHand = true;
  // The sorting thread gets a copy: the rows here stay free to be marked and painted,
  // and the copy is freed over there.
  QMetaObject::invokeMethod(
      SortContext,
      [this, ticket, sortKey, rows = Rows] {
        if (LatestSort.load() != ticket) return;  // a newer sort or other rows already
        std::vector<int> order = SortedOrder(rows, sortKey);
        // The finished order is posted back to the model's own thread, because Rows may be touched
        // only there.
        QMetaObject::invokeMethod(
            this, [this, ticket, sortKey, order = std::move(order)] { ApplyOrder(ticket, sortKey, order); },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void FileListModel::ForgetSort() {
  // A ticket is spent only when an order is actually outstanding.
  if (!SortInHand) return;
  LatestSort.store(LatestSort.load() + 1);
  SortInHand = false;
}

void FileListModel::ApplyOrder(quint64 ticket, int sortKey, const std::vector<int>& order) {
  // Ignores an order that was forgotten or superseded, or that was built from a different number
  // of rows.
  if (!SortInHand || ticket != LatestSort.load() || order.size() != Rows.size()) return;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> newRow(order.size());
  std::vector<ListRow> sorted;
  sorted.reserve(Rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto from = static_cast<std::size_t>(order[i]);
    // order[i] is the old row now shown at i, and newRow inverts it. Order {2,0,1} gives newRow
    // {1,2,0}, so old row 2 becomes row 0.
    newRow[from] = static_cast<int>(i);
    sorted.push_back(std::move(Rows[from]));
  }
  Rows = std::move(sorted);
  // The selection, the focused row and an open editor follow their rows.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex& index : before)
    after.append(index.isValid() ? createIndex(newRow[static_cast<std::size_t>(index.row())], index.column())
                                 : QModelIndex());
  changePersistentIndexList(before, after);
  Key = sortKey;
  NewFolderRow = -1;
  SortInHand = false;
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  emit Sorted();
}

void FileListModel::SetAllowUppercase(bool allow) {
  AllowUppercase = allow;
  // Only the name column depends on this setting, so only column 0 is repainted.
  if (!Rows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

int FileListModel::FindName(const QString& name) const {
  // A linear scan in which the first match wins when names differ only in case.
  for (std::size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].Name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

void FileListModel::SetMarked(int row, bool marked) {
  ListRow& target = Rows[static_cast<std::size_t>(row)];
  // The ".." row is never marked, and an unchanged mark sends no repaint.
  if (target.Parent || target.Marked == marked) return;
  target.Marked = marked;
  // The whole row is repainted because every cell's colours follow the mark.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

RowCounts FileListModel::Counts(const std::vector<int>& rows) const {
  RowCounts counts;
  for (const int row : rows) {
    const ListRow& r = RowAt(row);
    if (r.Parent) continue;
    // Folders are only counted; FileBytes adds up files' unpacked sizes alone.
    if (r.Item.IsFolder()) {
      ++counts.Folders;
    } else {
      ++counts.Files;
      counts.FileBytes += r.Item.UnpackedSize;
    }
  }
  return counts;
}

RowCounts FileListModel::TotalCounts() const {
  // Builds the index list 0 to n-1 so that the totals reuse Counts.
  std::vector<int> all(Rows.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  return Counts(all);
}

QString FileListModel::DisplayName(int row) const {
  const ListRow& r = RowAt(row);
  QString text = !AllowUppercase && AllCapitals(r.Name) ? r.Name.toLower() : r.Name;
  // The markers are appended only in archive mode. For example, an encrypted item continued after
  // gives "name * -->".
  if (!Archive) return text;
  if (r.Item.Flags & qob::ITEM_ENCRYPTED) text += QStringLiteral(" *");
  const bool before = r.Item.Flags & qob::ITEM_CONTINUED_BEFORE;
  const bool after = r.Item.Flags & qob::ITEM_CONTINUED_AFTER;
  if (before && after)
    text += QStringLiteral(" <->");
  else if (before)
    text += QStringLiteral(" <--");
  else if (after)
    text += QStringLiteral(" -->");
  return text;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Rows.size());
}

int FileListModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return Archive ? 5 : 4;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ListRow& r = RowAt(index.row());
  // Mapping the column to its sort key lets one switch serve both the 4-column and the 5-column
  // layouts.
  const int key = SortKeyForColumn(Archive, index.column());
  switch (role) {
    case Qt::DisplayRole:
      switch (key) {
        case SORT_NAME:
          return DisplayName(index.row());
        case SORT_SIZE:
          // Folders show an empty size cell.
          return r.Item.IsFolder() ? QVariant()
                                   : QLocale().toString(static_cast<qulonglong>(r.Item.UnpackedSize));
        case SORT_PACKED:
          return r.Item.IsFolder() ? QVariant()
                                   : QLocale().toString(static_cast<qulonglong>(r.Item.PackedSize));
        case SORT_TYPE:
          return r.TypeText;
        case SORT_TIME:
          return r.Parent ? QVariant() : ModifiedText(r.Item.Modified);
        default:
          return {};
      }
    case Qt::EditRole:
      return key == SORT_NAME ? QVariant(r.Name) : QVariant();
    case Qt::DecorationRole:
      return key == SORT_NAME ? QVariant(IconFor(r)) : QVariant();
    case Qt::TextAlignmentRole:
      return key == SORT_SIZE || key == SORT_PACKED ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                    : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
      // Marks are painted with the palette's highlight, independent of the view's own selection.
      return r.Marked ? QVariant(QApplication::palette().brush(QPalette::Highlight)) : QVariant();
    case Qt::ForegroundRole:
      return r.Marked ? QVariant(QApplication::palette().brush(QPalette::HighlightedText)) : QVariant();
    case Qt::AccessibleTextRole:
      return DisplayName(index.row());
    default:
      return {};
  }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (SortKeyForColumn(Archive, section)) {
    case SORT_NAME:
      return Text(TEXT_NAME);
    case SORT_SIZE:
      return Text(TEXT_SIZE);
    case SORT_PACKED:
      return Text(TEXT_PACKED);
    case SORT_TYPE:
      return Text(TEXT_TYPE);
    case SORT_TIME:
      return Text(TEXT_MODIFIED);
    default:
      return {};
  }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags result = QAbstractTableModel::flags(index);
  // Only the name column gets the extra flags.
  if (!index.isValid() || index.column() != 0) return result;
  const ListRow& r = RowAt(index.row());
  // Names inside an archive are not renamed in place; a new folder is named before it
  // is added.
  if (!r.Parent && (!Archive || index.row() == NewFolderRow)) result |= Qt::ItemIsEditable;
  // Drag is enabled on every name cell, the ".." row included.
  return result | Qt::ItemIsDragEnabled;
}

bool FileListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Nothing is renamed here. The edit is handed on through NameEdited, and true is returned
  // whatever the list then does with it.
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const QString oldName = RowAt(index.row()).Name;
  QString newName = value.toString().trimmed();
  // A blank or spaces-only edit reports the old name as the new one.
  if (newName.isEmpty()) newName = oldName;
  emit NameEdited(index.row(), oldName, newName);
  return true;
}

QString FileListModel::TypeTextFor(const qob::ListItem& item, const QString& name) {
  static const QMimeDatabase mimeTypes;
  if (item.IsFolder()) {
    // The folder type text is looked up once, in a function-local static.
    static const QString folderType = mimeTypes.mimeTypeForName(QStringLiteral("inode/directory")).comment();
    return folderType;
  }
  const QString extension = ExtensionOf(name);
  const auto cached = TypeCache.constFind(extension);
  // The cache is keyed by the lower-cased extension, and names without one share the empty key.
  if (cached != TypeCache.constEnd()) return *cached;
  QString type;
  if (!extension.isEmpty()) {
    const QMimeType mime = mimeTypes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!mime.isDefault()) type = mime.comment();
  }
  // A type nobody named: "EXT File", as the list shows unknown types.
  if (type.isEmpty())
    type = extension.isEmpty() ? Text(TEXT_FILE) : extension.mid(1).toUpper() + ' ' + Text(TEXT_FILE);
  TypeCache.insert(extension, type);
  return type;
}

QIcon FileListModel::IconFor(const ListRow& row) const {
  static const QFileIconProvider provider;
  // Folders bypass the cache and always take the provider's folder icon.
  if (row.Item.IsFolder()) return provider.icon(QAbstractFileIconProvider::Folder);
  const QString extension = ExtensionOf(row.Name);
  const auto cached = IconCache.constFind(extension);
  if (cached != IconCache.constEnd()) return *cached;
  static const QMimeDatabase mimeTypes;
  const QMimeType mime = mimeTypes.mimeTypeForFile(row.Name, QMimeDatabase::MatchExtension);
  // The theme's icon for the MIME type is tried first, then its generic icon, then the provider's
  // plain file icon.
  QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
  if (icon.isNull()) icon = provider.icon(QAbstractFileIconProvider::File);
  IconCache.insert(extension, icon);
  return icon;
}

}  // namespace ambrix
