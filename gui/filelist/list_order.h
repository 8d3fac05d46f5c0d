#pragma once
// The order of the file list: the sort keys, how a key is chosen again to turn it round,
// which key a column or a "Sort by" item stands for, and the comparison of two rows with
// its fixed tie-breaks (".." first, folders before files in both directions).

#include <QCollatorSortKey>
#include <QString>
#include <optional>
#include <vector>

#include "formats/interfaces/archive_types.h"

namespace ambrix {

enum SortKey : int {
  SORT_NAME = 0,
  SORT_SIZE = 1,
  SORT_TYPE = 2,
  SORT_TIME = 3,
  SORT_PACKED = 4,
  SORT_ORIGINAL = 5,  // the order the items were read in
};
// Added to a key: the other direction.
inline constexpr int SORT_REVERSED = 32;

// One row as the list orders it: the item (its Name is the name within the listed
// folder), the name as compared and shown, and whether it is the ".." row.
struct ListRow {
  qob::ListItem Item;
  QString Name;
  QString TypeText;
  // The name's collation key (NameSortKey), made as the row arrives: comparing two
  // keys is a plain byte comparison, where comparing two names runs the collator each
  // time; it keeps sorting 100,000 rows short.
  std::optional<QCollatorSortKey> NameKey;
  bool Parent = false;
  bool Marked = false;
};

// The key to store when the user chooses `chosen` while `stored` is in force: the same
// key again turns the direction round, and once more turns it back.
int NextSortKey(int stored, int chosen);

// The key a column header stands for: folder mode Name, Size, Type, Modified; archive
// mode Name, Size, Packed, Type, Modified. -1 for no column.
int SortKeyForColumn(bool archiveMode, int column);
// The column that shows a key's arrow, -1 for none (original order).
int ColumnForSortKey(bool archiveMode, int sortKey);

// The key a name is compared by: without case, in the user's locale order.
QCollatorSortKey NameSortKey(const QString& name);

// True when row a goes before row b under the key (with SORT_REVERSED for the other
// direction).
bool RowBefore(const ListRow& a, const ListRow& b, int sortKey);

// The rows' order under the key: element i is the index in `rows` of the row that goes
// i-th. Stable: rows the key finds equal keep their reading order.
std::vector<int> SortedOrder(const std::vector<ListRow>& rows, int sortKey);

}  // namespace ambrix
