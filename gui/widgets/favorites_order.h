#pragma once
// The changes the organizer of favorites makes to its list, apart from the widgets:
// each takes the selected rows and gives the rows selected afterwards.

#include <QList>
#include <QStringList>

namespace ambrix {

// Every selected row from the top, but the first, changes place with the one above
// unless that one is selected too: a selected block moves as a block.
QList<int> MoveFavoritesUp(QStringList& list, QList<int> selected);
// The same downwards, from the bottom.
QList<int> MoveFavoritesDown(QStringList& list, QList<int> selected);
// Removes the selected rows; returns the row to focus (the focused one's place, within
// the list), -1 when the list is empty.
int DeleteFavorites(QStringList& list, const QList<int>& selected, int focused);

}  // namespace ambrix
