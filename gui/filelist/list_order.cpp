#include "gui/filelist/list_order.h"

#include <QCollator>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace ambrix {

int NextSortKey(int stored, int chosen) {
  if (stored == chosen && chosen != SORT_ORIGINAL) return chosen + SORT_REVERSED;
  return chosen;
}

namespace {

constexpr int FOLDER_COLUMN_KEYS[] = {SORT_NAME, SORT_SIZE, SORT_TYPE, SORT_TIME};
constexpr int ARCHIVE_COLUMN_KEYS[] = {SORT_NAME, SORT_SIZE, SORT_PACKED, SORT_TYPE, SORT_TIME};

// Names compare without case in the user's locale order. One collator per thread: the
// window's thread makes the rows' keys, the sorting thread compares names without one.
const QCollator& NameCollator() {
  thread_local const QCollator collator = [] {
    QCollator made;
    made.setCaseSensitivity(Qt::CaseInsensitive);
    return made;
  }();
  return collator;
}

int CompareNames(const ListRow& a, const ListRow& b) {
  if (a.NameKey && b.NameKey) return a.NameKey->compare(*b.NameKey);
  return NameCollator().compare(a.Name, b.Name);
}

// Type texts compare byte by byte as unsigned characters (of their UTF-8 form).
int CompareTypes(const QString& a, const QString& b) {
  const QByteArray left = a.toUtf8();
  const QByteArray right = b.toUtf8();
  const int common = std::min(left.size(), right.size());
  const int result = std::memcmp(left.constData(), right.constData(), static_cast<std::size_t>(common));
  if (result != 0) return result;
  return left.size() < right.size() ? -1 : (left.size() > right.size() ? 1 : 0);
}

template <typename T>
int CompareLargerFirst(T a, T b) {
  return a > b ? -1 : (a < b ? 1 : 0);
}

}  // namespace

QCollatorSortKey NameSortKey(const QString& name) {
  return NameCollator().sortKey(name);
}

int SortKeyForColumn(bool archiveMode, int column) {
  if (archiveMode) return column >= 0 && column < 5 ? ARCHIVE_COLUMN_KEYS[column] : -1;
  return column >= 0 && column < 4 ? FOLDER_COLUMN_KEYS[column] : -1;
}

int ColumnForSortKey(bool archiveMode, int sortKey) {
  const int key = sortKey % SORT_REVERSED;
  const int count = archiveMode ? 5 : 4;
  for (int column = 0; column < count; ++column)
    if (SortKeyForColumn(archiveMode, column) == key) return column;
  return -1;
}

bool RowBefore(const ListRow& a, const ListRow& b, int sortKey) {
  if (a.Parent != b.Parent) return a.Parent;
  if (a.Item.IsFolder() != b.Item.IsFolder()) return a.Item.IsFolder();
  const int key = sortKey % SORT_REVERSED;
  const bool reversed = sortKey >= SORT_REVERSED;
  // The reading order goes one way only.
  if (key == SORT_ORIGINAL) return a.Item.Index < b.Item.Index;

  int result = 0;
  switch (key) {
    case SORT_SIZE:
      result = CompareLargerFirst(a.Item.UnpackedSize, b.Item.UnpackedSize);
      break;
    case SORT_PACKED:
      result = CompareLargerFirst(a.Item.PackedSize, b.Item.PackedSize);
      break;
    case SORT_TYPE:
      result = CompareTypes(a.TypeText, b.TypeText);
      break;
    case SORT_TIME:
      result = CompareLargerFirst(a.Item.Modified, b.Item.Modified);
      break;
    default:
      break;
  }
  // Equal sizes and types fall back to the names; so does everything under the name key.
  if (result == 0 && key != SORT_TIME) result = CompareNames(a, b);
  return reversed ? result > 0 : result < 0;
}

std::vector<int> SortedOrder(const std::vector<ListRow>& rows, int sortKey) {
  std::vector<int> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&rows, sortKey](int a, int b) {
    return RowBefore(rows[static_cast<std::size_t>(a)], rows[static_cast<std::size_t>(b)], sortKey);
  });
  return order;
}

}  // namespace ambrix
