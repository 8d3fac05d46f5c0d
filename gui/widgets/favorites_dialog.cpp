/*
 * Runs the favorites organizer. The paths sit in an editable QListWidget, and each button reads
 * them back with Entries, changes the plain list through the favorites_order functions, and
 * redraws it with Show. Because Show rebuilds every item, selection and focus are passed to it as
 * row numbers rather than kept in the widget. Rows edited down to blanks are dropped by Entries,
 * so the next action, or the caller's read after OK, leaves them out.
 */
#include "gui/widgets/favorites_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "gui/widgets/favorites_order.h"

namespace ambrix {

namespace {

QString Label(int id) {
  return QString::fromStdString(qob::Text(id));
}

}  // namespace

OrganizeFavoritesDialog::OrganizeFavoritesDialog(const QStringList& favorites, const QString& currentFolder,
                                                 QWidget* parent)
    : QDialog(parent), CurrentFolder(currentFolder) {
  setWindowTitle(Label(qob::TXT_ORGANIZE_FAVORITES_TITLE));
  List = new QListWidget(this);
  // Extended selection lets the move and delete buttons act on several rows; F2 or a double click
  // opens an editor on a row.
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  List->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
  List->setAccessibleName(Label(qob::TXT_ORGANIZE_FAVORITES_TITLE));
  List->setMinimumWidth(420);

  auto* buttons = new QVBoxLayout;
  // Makes one side button. autoDefault is off so that Enter, for instance when an edit ends, does
  // not press a side button.
  const auto button = [this, buttons](int textId, auto handler) {
    auto* b = new QPushButton(Label(textId), this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, handler);
    buttons->addWidget(b);
  };
  // Inserts the current folder above the focused row, or at the top when no row is focused
  // (currentRow -1 becomes 0), selects it and opens its editor.
  button(qob::TXT_FAVORITES_ADD_BUTTON, [this] {
    QStringList list = Entries();
    const int at = std::max(0, List->currentRow());
    list.insert(at, CurrentFolder);
    Show(list, {at}, at);
    List->editItem(List->item(at));
  });
  button(qob::TXT_FAVORITES_EDIT_BUTTON, [this] {
    if (QListWidgetItem* item = List->currentItem()) List->editItem(item);
  });
  // Shared by the Delete button and the Delete key. The row that DeleteFavorites returns becomes
  // the only selected row, or no row is selected when the list is left empty.
  const auto remove = [this] {
    QStringList list = Entries();
    const int focused = DeleteFavorites(list, SelectedRows(), List->currentRow());
    Show(list, focused < 0 ? QList<int>{} : QList<int>{focused}, focused);
  };
  button(qob::TXT_FAVORITES_DELETE_BUTTON, remove);
  // With WidgetShortcut the key acts only while the list itself has focus, so Delete inside an
  // open row editor still edits the text.
  auto* deleteKey = new QShortcut(QKeySequence::Delete, List, nullptr, nullptr, Qt::WidgetShortcut);
  connect(deleteKey, &QShortcut::activated, this, remove);
  // After a move the focus follows the block: its top row going up, its bottom row going down.
  // With nothing selected, the focused row stays.
  button(qob::TXT_FAVORITES_UP_BUTTON, [this] {
    QStringList list = Entries();
    const QList<int> selected = MoveFavoritesUp(list, SelectedRows());
    Show(list, selected, selected.isEmpty() ? List->currentRow() : selected.front());
  });
  button(qob::TXT_FAVORITES_DOWN_BUTTON, [this] {
    QStringList list = Entries();
    const QList<int> selected = MoveFavoritesDown(list, SelectedRows());
    Show(list, selected, selected.isEmpty() ? List->currentRow() : selected.back());
  });
  buttons->addStretch();

  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* row = new QHBoxLayout;
  row->addWidget(List, 1);
  row->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(box);
  // Opens with the first favorite selected and focused, or with nothing for an empty list.
  Show(favorites, favorites.isEmpty() ? QList<int>{} : QList<int>{0}, favorites.isEmpty() ? -1 : 0);
}

// Reads the rows as they stand, edits included; surrounding spaces are trimmed and blank rows are
// left out.
QStringList OrganizeFavoritesDialog::Entries() const {
  QStringList list;
  for (int row = 0; row < List->count(); ++row)
    if (const QString text = List->item(row)->text().trimmed(); !text.isEmpty()) list.append(text);
  return list;
}

// Rows come in the order selectedItems gives, which need not be sorted; the order functions sort
// their own copies.
QList<int> OrganizeFavoritesDialog::SelectedRows() const {
  QList<int> rows;
  for (const QListWidgetItem* item : List->selectedItems()) rows.append(List->row(item));
  return rows;
}

// Clears and refills the list. The current row is set with NoUpdate so that it leaves the
// selection alone, and then the selection is built from scratch; rows out of range are skipped.
void OrganizeFavoritesDialog::Show(const QStringList& list, const QList<int>& selected, int focused) {
  List->clear();
  for (const QString& path : list) {
    auto* item = new QListWidgetItem(path, List);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
  }
  if (focused >= 0 && focused < List->count()) List->setCurrentRow(focused, QItemSelectionModel::NoUpdate);
  List->clearSelection();
  for (const int row : selected)
    if (QListWidgetItem* item = List->item(row)) item->setSelected(true);
  // Focus goes back to the list, so the keyboard works on it again after a button is clicked.
  List->setFocus();
}

}  // namespace ambrix
