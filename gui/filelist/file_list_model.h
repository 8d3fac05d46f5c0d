#pragma once
// The file list's model: one table over the rows of a disk folder or of a folder inside
// an archive, filled in batches while a reader goes on, sorted with the list's fixed
// tie-breaks on a thread of its own (sorting 100,000 rows takes longer than the window
// may stand still). It also keeps the marks (the second kind of selection: chosen like a
// selection, toggled with Space or Insert and set by mask operations). The view's own
// selection model keeps the first kind.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QThread>
#include <atomic>
#include <vector>

#include "gui/filelist/list_order.h"
#include "gui/filelist/status_texts.h"

namespace ambrix {

class FileListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit FileListModel(QObject* parent = nullptr);
  ~FileListModel() override;

  // Empties the list for a new folder of the given mode (archive mode has the extra
  // "Packed" column). A sort in hand is dropped: its order belongs to the old rows.
  void Reset(bool archiveMode);
  // Appends items read from the folder (their Name is the name within the folder); the
  // rows stay in reading order until a sort. A sort in hand is dropped.
  void Append(const std::vector<qob::ListItem>& items);
  // Appends the ".." row.
  void AddParentRow();
  // Appends a row for a folder that exists only as a name yet (the new folder whose
  // label the user edits); it is the one row editable in archive mode.
  int AddNewFolderRow(const QString& name);
  // Sorts a copy of the rows under the key on the sorting thread; the new order comes
  // back through the event loop and Sorted tells when it is in place. The rows keep
  // their selection and focus (the view's persistent indexes move with them). A newer
  // sort, or rows added or reset before the order comes back, drop this one.
  void StartSort(int sortKey);
  bool Sorting() const { return SortInHand; }

  bool ArchiveMode() const { return Archive; }
  int CurrentSortKey() const { return Key; }
  void SetAllowUppercase(bool allow);

  const ListRow& RowAt(int row) const { return Rows[static_cast<std::size_t>(row)]; }
  // The row of a name (compared without case), -1 when there is none.
  int FindName(const QString& name) const;

  bool IsMarked(int row) const { return RowAt(row).Marked; }
  void SetMarked(int row, bool marked);
  // The counts over the given rows, without "..".
  RowCounts Counts(const std::vector<int>& rows) const;
  RowCounts TotalCounts() const;

  // What the name column shows: the name (lower case when it is all capitals and
  // capitals are not allowed) with the archive's markers for encrypted and split items.
  QString DisplayName(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  // The user finished editing a name; the list renames or creates the folder.
  void NameEdited(int row, const QString& oldName, const QString& newName);
  // The order StartSort asked for is in place.
  void Sorted();

 private:
  QString TypeTextFor(const qob::ListItem& item, const QString& name);
  // Drops the sort in hand: the rows it was made from are changing.
  void ForgetSort();
  void ApplyOrder(quint64 ticket, int sortKey, const std::vector<int>& order);
  QIcon IconFor(const ListRow& row) const;

  bool Archive = false;
  bool AllowUppercase = false;
  int Key = SORT_NAME;
  int NewFolderRow = -1;
  std::vector<ListRow> Rows;
  QThread SortThread;
  QObject* SortContext = nullptr;  // lives on SortThread: the sorts run in its events
  std::atomic<quint64> LatestSort{0};
  bool SortInHand = false;
  // Type texts and icons are looked up once per extension.
  QHash<QString, QString> TypeCache;
  mutable QHash<QString, QIcon> IconCache;
};

}  // namespace ambrix
