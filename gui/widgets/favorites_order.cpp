/*
 * Reorders and trims the favorites list in place by row number, sorting the selection first so
 * that each step sees the rows already moved.
 */
#include "gui/widgets/favorites_order.h"

#include <algorithm>

namespace ambrix {

QList<int> MoveFavoritesUp(QStringList& list, QList<int> selected) {
  std::sort(selected.begin(), selected.end());
  for (int& row : selected) {
    // Rows already moved up are updated in selected, so a block whose top is at row 0 stays whole:
    // {0, 1} stays put, and {2, 3} becomes {1, 2}.
    if (row <= 0 || row >= list.size() || selected.contains(row - 1)) continue;
    list.swapItemsAt(row, row - 1);
    --row;
  }
  return selected;
}

QList<int> MoveFavoritesDown(QStringList& list, QList<int> selected) {
  std::sort(selected.begin(), selected.end(), std::greater<>());
  for (int& row : selected) {
    if (row < 0 || row + 1 >= list.size() || selected.contains(row + 1)) continue;
    list.swapItemsAt(row, row + 1);
    ++row;
  }
  std::sort(selected.begin(), selected.end());
  return selected;
}

int DeleteFavorites(QStringList& list, const QList<int>& selected, int focused) {
  QList<int> rows = selected;
  // Removing from the bottom up means no removal shifts a row still to be removed. Example: from
  // five rows, removing {3, 4} with focus 4 leaves focus 2.
  std::sort(rows.begin(), rows.end(), std::greater<>());
  for (const int row : rows)
    if (row >= 0 && row < list.size()) list.removeAt(row);
  if (list.isEmpty()) return -1;
  return std::clamp(focused, 0, static_cast<int>(list.size()) - 1);
}

}  // namespace ambrix
