/*
 * Shows a disk folder or a folder inside an archive in two views, a detailed tree and a wrapping
 * list, which share one model and one selection model inside a stack. A ListReader on its own
 * thread does the reading. Each request raises a ticket, and results carrying an older ticket are
 * dropped. Batches are taken one per event-loop turn, and a listing ends only when the model's
 * sort reports back; focus, status and the busy text are set at that point. Pending records what
 * the reading in hand is for, and the first batch of an archive that opened switches the list into
 * archive mode. Chosen rows are marked rows plus selected rows, never the ".." row; deletes,
 * renames and new folders act on disk or, in an archive, through Callbacks, and then read again.
 */
#include "gui/filelist/file_list.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QLocale>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/resources/texts.h"
#include "core/settings/settings_store.h"
#include "core/text/masks.h"
#include "formats/interfaces/archive_types.h"
#include "formats/shell/archive_shell.h"
#include "gui/filelist/delete_question.h"
#include "gui/filelist/status_texts.h"

namespace ambrix {

namespace {

enum TextNumber {
  TEXT_READING_FOLDER = 450,
  TEXT_READING_ARCHIVE_FOLDER = 452,
  TEXT_CANNOT_CREATE_FOLDER = 503,
  TEXT_CANNOT_DELETE = 514,
  TEXT_CANNOT_RENAME = 518,
  TEXT_DELETE = 590,
  TEXT_NEW_FOLDER = 980,
};

QString Text(int id, const std::vector<qob::TextArg>& args = {}) {
  return QString::fromStdString(qob::Text(id, args));
}

QString SystemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

bool IsRoot(const QString& folder) {
  return QDir(folder).isRoot();
}

}  // namespace

FileList::FileList(const qob::SettingsStore& settings, QWidget* parent)
    : QStackedWidget(parent), Settings(settings) {
  Details = new QTreeView(this);
  Details->setObjectName(QStringLiteral("fileListDetails"));
  Details->setRootIsDecorated(false);
  Details->setUniformRowHeights(true);  // keeps a list of 100,000 rows quick to scroll
  Details->setItemsExpandable(false);
  Details->setAllColumnsShowFocus(true);
  Details->setModel(&ListModel);
  Details->header()->setSectionsClickable(true);
  Details->header()->setSortIndicatorShown(true);
  Details->header()->setStretchLastSection(true);
  ListStyle = new QListView(this);
  ListStyle->setObjectName(QStringLiteral("fileListList"));
  ListStyle->setModel(&ListModel);
  ListStyle->setFlow(QListView::TopToBottom);
  ListStyle->setWrapping(true);
  ListStyle->setResizeMode(QListView::Adjust);
  ListStyle->setUniformItemSizes(true);
  // Both views share the tree's selection model, so selection and the current index survive a view
  // switch; every selection query in this class reads Details->selectionModel() for that reason.
  ListStyle->setSelectionModel(Details->selectionModel());
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(Details), static_cast<QAbstractItemView*>(ListStyle)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the edit key starts a name edit; a double click opens the row instead.
    view->setEditTriggers(QAbstractItemView::EditKeyPressed);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setDragEnabled(true);
    view->setAccessibleName(QStringLiteral("File list"));
    // Every key press of both views passes through eventFilter, which turns some keys into list
    // actions.
    view->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
      if (index.isValid()) OpenFocused();
    });
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { emit ContextMenuRequested(view->viewport()->mapToGlobal(at)); });
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
              // A cancelled edit of a new folder still makes it, with the proposed name.
              if (NewFolderPending && hint == QAbstractItemDelegate::RevertModelCache) {
                // The pending new folder is the last row, as AddNewFolderRow appended it. The call
                // is queued so that it runs after the view has closed the editor.
                const int row = ListModel.rowCount() - 1;
                const QString proposed = ListModel.RowAt(row).Name;
                QMetaObject::invokeMethod(
                    this, [this, row, proposed] { OnNameEdited(row, proposed, proposed); },
                    Qt::QueuedConnection);
              }
            });
  }
  addWidget(Details);
  addWidget(ListStyle);
  // Any nonzero stored number starts the detailed view.
  setCurrentWidget(Settings.ReadNumber(qob::SETTING_FILE_LIST_DETAILED) != 0 ? static_cast<QWidget*>(Details)
                                                                             : ListStyle);
  // Focus given to the stack goes on to the visible view; SetDetailed moves the proxy whenever the
  // view switches.
  setFocusProxy(currentWidget());
  ListModel.SetAllowUppercase(Settings.ReadNumber(qob::SETTING_FILE_LIST_ALLOW_UPPERCASE) != 0);
  connect(Details->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    // A negative key means the clicked column sorts nothing, and the click is ignored.
    const int key = SortKeyForColumn(ArchiveMode, column);
    if (key >= 0) ChooseSortKey(key);
  });
  // After the view has finished with its editor: the reading that follows resets the rows.
  connect(&ListModel, &FileListModel::NameEdited, this, &FileList::OnNameEdited, Qt::QueuedConnection);
  connect(&ListModel, &FileListModel::Sorted, this, &FileList::OnSorted);

  // A zero-interval single-shot timer merges every selection or data change within one event-loop
  // turn into a single StatusTextsChanged.
  StatusDelay.setSingleShot(true);
  StatusDelay.setInterval(0);
  connect(&StatusDelay, &QTimer::timeout, this,
          [this] { emit StatusTextsChanged(SelectionText(), TotalText()); });
  connect(Details->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileList::ScheduleStatus);
  connect(&ListModel, &QAbstractItemModel::dataChanged, this, &FileList::ScheduleStatus);

  // Changes in the listed folder come in bursts (a copy writes many names): one re-read
  // after the burst.
  WatchDelay.setSingleShot(true);
  WatchDelay.setInterval(300);
  // Each change restarts the timer, so the re-read comes 300 ms after the last change of a burst.
  connect(&Watcher, &QFileSystemWatcher::directoryChanged, this, [this] { WatchDelay.start(); });
  connect(&WatchDelay, &QTimer::timeout, this, &FileList::OnFolderChanged);

  // The reader has no parent, so it can be moved to its thread; it is deleted there when the
  // thread finishes.
  Reader = new ListReader(QString::fromStdString(Settings.Path()));
  Reader->moveToThread(&ReaderThread);
  connect(&ReaderThread, &QThread::finished, Reader, &QObject::deleteLater);
  // BatchTurn paces the waiting batches, taking one per timeout.
  BatchTurn.setSingleShot(true);
  BatchTurn.setInterval(0);
  connect(&BatchTurn, &QTimer::timeout, this, &FileList::TakeNextBatch);
  // Queued because the reader emits on its own thread, while these slots touch the model and
  // widgets on this one.
  connect(Reader, &ListReader::Batch, this, &FileList::OnBatch, Qt::QueuedConnection);
  connect(Reader, &ListReader::Finished, this, &FileList::OnFinished, Qt::QueuedConnection);
  ReaderThread.setObjectName(QStringLiteral("list reader"));
  ReaderThread.start();
  ApplyColumnWidths();
}

FileList::~FileList() {
  // A reading in hand stops at its next item.
  Reader->LatestTicket().store(0);
  // quit ends the reader thread's loop once its current call returns, and wait blocks until then,
  // so no reader call outlives this object.
  ReaderThread.quit();
  ReaderThread.wait();
}

// Starts a new reading. The reader, OnBatch and OnFinished compare against this number, so every
// batch and end of an earlier reading is dropped, and batches still waiting here are discarded.
// For example, with Ticket at 7 a new read makes 8, and a late batch tagged 7 is ignored.
quint64 FileList::NextTicket() {
  Ticket += 1;
  Reader->LatestTicket().store(Ticket);
  Reading = true;
  Waiting.clear();
  EndWaits = false;
  BatchTurn.stop();
  FinishPending = false;  // a listing that waits for its order gives way to this one
  return Ticket;
}

// --- Moving ---

void FileList::ReadFolder(const QString& folder, const QString& focusName) {
  // Leaving archive mode stores the archive column widths and clears Archive and FolderInside.
  if (ArchiveMode) EnterArchiveMode(false);
  QString existing = QDir::cleanPath(QDir(folder).absolutePath());
  // A folder that vanished: the nearest parent that exists.
  while (!QFileInfo(existing).isDir() && !IsRoot(existing)) existing = QFileInfo(existing).absolutePath();
  StartDisk(existing, focusName);
}

void FileList::StartDisk(const QString& folder, const QString& focusName) {
  // The old folder stops being watched; EndListing watches the new folder once its listing is
  // done.
  if (!Folder.isEmpty() && Watcher.directories().contains(Folder)) Watcher.removePath(Folder);
  Folder = folder;
  QDir::setCurrent(Folder);
  Kind = Pending::Disk;
  PendingFocus = focusName;
  ResetRows();
  // The ".." row goes in before any batch; the root gets none.
  if (!IsRoot(Folder)) ListModel.AddParentRow();
  emit BusyText(Text(TEXT_READING_FOLDER));
  emit LocationChanged();
  const quint64 ticket = NextTicket();
  // The reader runs this call on its thread and tags its results with the ticket.
  QMetaObject::invokeMethod(
      Reader, [reader = Reader, ticket, folder] { reader->ReadDiskFolder(ticket, folder); },
      Qt::QueuedConnection);
}

void FileList::OpenArchive(const QString& path) {
  // Rows are not reset here. The shown list stays until the first batch proves the archive opened
  // (in TakeBatch); a failure leaves the list as it is and is reported through ArchiveOpened.
  const QFileInfo info(path);
  PendingArchive = info.absoluteFilePath();
  Kind = Pending::OpenArchive;
  PendingFocus.clear();
  emit BusyText(Text(TEXT_READING_ARCHIVE_FOLDER));
  const quint64 ticket = NextTicket();
  QMetaObject::invokeMethod(
      Reader,
      [reader = Reader, ticket, archive = PendingArchive] { reader->OpenArchive(ticket, archive, {}); },
      Qt::QueuedConnection);
}

void FileList::Refresh() {
  // KeptPosition lets OnSorted fall back to the same row number when the focused name is gone.
  const int focused = FocusedRow();
  KeptPosition = focused;
  const QString name = focused >= 0 ? ListModel.RowAt(focused).Name : QString();
  if (!ArchiveMode) {
    ReadFolder(Folder, name);
    return;
  }
  // Open again: an operation may have changed the archive.
  PendingArchive = Archive;
  Kind = Pending::OpenArchive;
  PendingFocus = name;
  const quint64 ticket = NextTicket();
  QMetaObject::invokeMethod(
      Reader,
      [reader = Reader, ticket, archive = Archive, inside = FolderInside] {
        // FolderInside goes along, so the archive is opened again at the same inner folder.
        reader->OpenArchive(ticket, archive, inside);
      },
      Qt::QueuedConnection);
}

void FileList::GoTo(const QString& name) {
  // Navigation drops the kept row number; only Refresh keeps one.
  KeptPosition = -1;
  if (ArchiveMode) {
    // "\\" inside an archive leaves it: the folder holding the archive is listed with the archive
    // file focused.
    if (name == QStringLiteral("\\")) {
      ReadFolder(Folder, QFileInfo(Archive).fileName());
      return;
    }
    QString target = name;
    // Inner paths are joined with backslashes, so "docs" inside "a\\b" becomes "a\\b\\docs"; ".."
    // is passed to the reader unchanged.
    if (name != QStringLiteral("..")) target = FolderInside.isEmpty() ? name : FolderInside + '\\' + name;
    // Going up focuses the folder just left.
    PendingFocus = name == QStringLiteral("..") ? FolderInside.section('\\', -1) : QString();
    Kind = Pending::ArchiveFolder;
    ResetRows();
    ListModel.AddParentRow();
    emit BusyText(Text(TEXT_READING_ARCHIVE_FOLDER));
    const quint64 ticket = NextTicket();
    QMetaObject::invokeMethod(
        Reader, [reader = Reader, ticket, target] { reader->ChangeArchiveFolder(ticket, target); },
        Qt::QueuedConnection);
    return;
  }
  if (name == QStringLiteral("..")) {
    QDir up(Folder);
    const QString left = up.dirName();
    // cdUp fails at the root, and then nothing is read. On success, the folder just left gets the
    // focus.
    if (up.cdUp()) ReadFolder(up.absolutePath(), left);
    return;
  }
  if (name == QStringLiteral("/") || name == QStringLiteral("\\")) {
    ReadFolder(QDir::rootPath());
    return;
  }
  QDir target(Folder);
  // A name that cannot be entered falls back to the root folder.
  if (!target.cd(name)) target = QDir::root();
  ReadFolder(target.absolutePath());
}

void FileList::OpenFocused() {
  // Folders are entered. A file inside an archive is sent to be viewed. A disk file is first tried
  // as an archive, and EndListing sends it to be viewed if it does not open.
  const int row = FocusedRow();
  if (row < 0) return;
  const ListRow& r = ListModel.RowAt(row);
  if (r.Item.IsFolder()) {
    GoTo(r.Name);
    return;
  }
  if (ArchiveMode) {
    emit ViewRequested(FullPath(r.Name));
    return;
  }
  // A file in a disk folder: first tried as an archive.
  TryFile = FullPath(r.Name);
  PendingArchive = TryFile;
  Kind = Pending::TryArchive;
  PendingFocus.clear();
  const quint64 ticket = NextTicket();
  QMetaObject::invokeMethod(
      Reader, [reader = Reader, ticket, path = TryFile] { reader->OpenArchive(ticket, path, {}); },
      Qt::QueuedConnection);
}

void FileList::EnterArchiveMode(bool archive) {
  // The leaving mode's widths are stored before the flag flips, because StoreColumnWidths picks
  // its setting keys by ArchiveMode; ResetRows then loads the new mode's widths.
  if (archive == ArchiveMode) return;
  StoreColumnWidths();
  ArchiveMode = archive;
  ResetRows();
  if (!archive) {
    Archive.clear();
    FolderInside.clear();
  }
}

void FileList::ResetRows() {
  // The header forgets its widths when the model resets: the mode's widths come back
  // from the list as it was, or from the settings when the mode changed.
  const bool sameMode = ListModel.ArchiveMode() == ArchiveMode;
  std::vector<int> widths;
  if (sameMode)
    for (int column = 0; column < ListModel.columnCount(); ++column)
      widths.push_back(Details->columnWidth(column));
  ListModel.Reset(ArchiveMode);
  // The largest sizes restart with the rows, so FitSizeColumns widens for the new listing only as
  // far as it needs.
  LargestSize = 0;
  LargestPacked = 0;
  if (!sameMode) {
    ApplyColumnWidths();
    return;
  }
  for (std::size_t column = 0; column < widths.size(); ++column)
    Details->setColumnWidth(static_cast<int>(column), widths[column]);
}

void FileList::OnBatch(quint64 ticket, const ambrix::ListBatch& items) {
  // Batches from a reading replaced by a newer ticket are dropped here.
  if (ticket != Ticket) return;
  // The reader is often ahead: batches that came together would all be taken in one turn
  // of the event loop, the very stall the batches are there to avoid. One a turn.
  Waiting.push_back(items);
  if (!BatchTurn.isActive()) BatchTurn.start();
}

void FileList::TakeNextBatch() {
  // Takes one batch per timer turn and restarts the timer while more are waiting. An end that
  // arrived early runs only once the queue is empty, so the last rows are in before sorting.
  if (Waiting.empty()) return;
  const ListBatch items = std::move(Waiting.front());
  Waiting.pop_front();
  TakeBatch(items);
  if (!Waiting.empty()) {
    BatchTurn.start();
  } else if (EndWaits) {
    EndWaits = false;
    EndListing(WaitingEnd);
  }
}

void FileList::TakeBatch(const ambrix::ListBatch& items) {
  // Both archive kinds become ArchiveFolder below, so only the first batch of an opened archive
  // switches the mode.
  if (Kind == Pending::OpenArchive || Kind == Pending::TryArchive) {
    // The first rows of an archive that opened: the list changes mode now.
    if (Watcher.directories().contains(Folder)) Watcher.removePath(Folder);
    const QFileInfo info(PendingArchive);
    Folder = info.absolutePath();
    Archive = PendingArchive;
    // When already in archive mode (a Refresh of the archive), only the rows reset. Coming from a
    // disk folder, EnterArchiveMode stores the disk widths and resets.
    if (ArchiveMode)
      ResetRows();
    else
      EnterArchiveMode(true);
    ListModel.AddParentRow();
    Kind = Pending::ArchiveFolder;
    // The archive is reported as opened at its first rows, before the listing ends.
    emit ArchiveOpened(Archive, qob::OPEN_DONE);
  }
  ListModel.Append(items);
  // Each batch may widen the size columns to fit its largest number.
  FitSizeColumns(items);
}

void FileList::OnFinished(quint64 ticket, const ambrix::ListingEnd& end) {
  if (ticket != Ticket) return;
  // For example, with batches 2 and 3 still queued when the end arrives, the end waits until
  // TakeNextBatch has taken batch 3.
  if (!Waiting.empty()) {
    // The end comes after the last batch is in.
    WaitingEnd = end;
    EndWaits = true;
    return;
  }
  EndListing(end);
}

void FileList::EndListing(const ambrix::ListingEnd& end) {
  Reading = false;
  switch (Kind) {
    case Pending::Disk:
      if (!IsRoot(Folder) && !Watcher.directories().contains(Folder)) Watcher.addPath(Folder);
      if (IsRoot(Folder)) Watcher.addPath(Folder);
      FinishListing(PendingFocus);
      return;
    case Pending::OpenArchive:
    case Pending::TryArchive:
      // On a failed open, a file tried from a disk folder is sent to be viewed instead, while an
      // archive open reports its result.
      if (end.Result != qob::OPEN_DONE) {
        const bool tried = Kind == Pending::TryArchive;
        Kind = Pending::None;
        if (tried) {
          emit ViewRequested(TryFile);
        } else {
          emit ArchiveOpened(PendingArchive, end.Result);
          // A re-read archive that cannot be opened any more: back to its folder.
          if (ArchiveMode) ReadFolder(Folder, QFileInfo(Archive).fileName());
        }
        return;
      }
      // An archive folder without a single item: no batch came.
      TakeBatch({});
      [[fallthrough]];
    case Pending::ArchiveFolder:
      if (end.FolderRefused) {
        // ".." at the archive's root leaves the archive, focusing the archive file.
        ReadFolder(Folder, QFileInfo(Archive).fileName());
        return;
      }
      // Keeps ".." present when the listing left no rows at all.
      if (ListModel.rowCount() == 0) ListModel.AddParentRow();
      // The end carries the inner folder actually reached, the supported operations and the
      // archive info that ArchiveDescription shows.
      FolderInside = end.ArchiveFolder;
      Supported = end.SupportedOps;
      Info = end.Info;
      emit LocationChanged();
      FinishListing(PendingFocus);
      return;
    case Pending::None:
      return;
  }
}

void FileList::FinishListing(const QString& focusName) {
  Kind = Pending::None;
  // The key is read from the mode's setting at the end of the listing, so a ChooseSortKey made
  // during the reading is applied.
  const int key = static_cast<int>(
      Settings.ReadNumber(ArchiveMode ? qob::SETTING_FILE_LIST_ARC_SORT : qob::SETTING_FILE_LIST_FILE_SORT));
  ShowSortKey(key);
  // The rows stay as read until their order comes back from the sorting thread; the
  // listing ends then.
  FinishPending = true;
  FinishFocus = focusName;
  ListModel.StartSort(key);
}

void FileList::OnSorted() {
  if (!FinishPending) {
    // A re-sort: the focused row moved with its index; keep it in view.
    const int focused = FocusedRow();
    if (focused >= 0) CurrentView()->scrollTo(ListModel.index(focused, 0));
    return;
  }
  FinishPending = false;
  // Focus goes to the requested name first, then to the kept row number clipped to the last row,
  // then to row 0. For example, a kept row 12 with 5 rows left gives row 4.
  int row = FinishFocus.isEmpty() ? -1 : ListModel.FindName(FinishFocus);
  if (row < 0 && KeptPosition >= 0) row = std::min(KeptPosition, ListModel.rowCount() - 1);
  if (row < 0 && ListModel.rowCount() > 0) row = 0;
  KeptPosition = -1;
  // Marks live in the model and are left untouched; SetFocusedRow then selects only the focused
  // row.
  Details->selectionModel()->clearSelection();
  SetFocusedRow(row);
  ScheduleStatus();
  emit BusyText(QString());
  emit ListingFinished();
}

void FileList::ShowSortKey(int key) {
  // A key with no column in this mode clears the indicator; keys from SORT_REVERSED upward show as
  // descending.
  const int column = ColumnForSortKey(ArchiveMode, key);
  if (column < 0) {
    Details->header()->setSortIndicator(-1, Qt::AscendingOrder);
  } else {
    Details->header()->setSortIndicator(column,
                                        key >= SORT_REVERSED ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
}

void FileList::OnFolderChanged() {
  // Archive listings are not re-read on change, and a change that comes during a reading is
  // dropped.
  if (ArchiveMode || Reading) return;
  Refresh();
}

// --- Selections ---

void FileList::SelectAll() {
  // Marks are cleared first, so after select-all the selection alone says what is chosen.
  for (int row = 0; row < ListModel.rowCount(); ++row) ListModel.SetMarked(row, false);
  CurrentView()->selectAll();
  // ".." is never chosen.
  if (ListModel.rowCount() > 0 && ListModel.RowAt(0).Parent)
    Details->selectionModel()->select(ListModel.index(0, 0),
                                      QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

void FileList::MarkByMask(const QString& mask, bool select) {
  const std::string maskText = mask.toStdString();
  QItemSelectionModel* selection = Details->selectionModel();
  const QSignalBlocker quiet(selection);  // one status text at the end, not one per row
  for (int row = 0; row < ListModel.rowCount(); ++row) {
    const ListRow& r = ListModel.RowAt(row);
    // Matching rows are marked or unmarked and removed from the selection, so the mark alone
    // decides whether they are chosen; ".." is skipped.
    if (r.Parent || !qob::CompareWithMask(maskText, r.Name.toStdString(), qob::MASK_NAME_ONLY, false))
      continue;
    ListModel.SetMarked(row, select);
    selection->select(ListModel.index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
  CurrentView()->viewport()->update();
  ScheduleStatus();
}

void FileList::InvertSelection() {
  QItemSelectionModel* selection = Details->selectionModel();
  const QSignalBlocker quiet(selection);
  for (int row = 0; row < ListModel.rowCount(); ++row) {
    if (ListModel.RowAt(row).Parent) continue;
    // A row counts as chosen if it is marked or selected. Its inverse is kept as a mark and its
    // selection is dropped, so a marked row becomes unmarked and an unchosen row becomes marked.
    const bool chosen = ListModel.IsMarked(row) || selection->isRowSelected(row, {});
    ListModel.SetMarked(row, !chosen);
    if (chosen)
      selection->select(ListModel.index(row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  }
  CurrentView()->viewport()->update();
  ScheduleStatus();
}

void FileList::ToggleMarkOnFocused() {
  const int row = FocusedRow();
  if (row < 0) return;
  ListModel.SetMarked(row, !ListModel.IsMarked(row));
  // The row is deselected so that only its mark decides it; then focus steps down one row, and
  // SetFocusedRow selects that next row.
  Details->selectionModel()->select(ListModel.index(row, 0),
                                    QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  if (row + 1 < ListModel.rowCount()) SetFocusedRow(row + 1);
}

std::vector<int> FileList::ChosenRows() const {
  std::vector<int> rows;
  const QItemSelectionModel* selection = Details->selectionModel();
  for (int row = 0; row < ListModel.rowCount(); ++row) {
    // ".." is left out, and the rest are the union of marks and selection, in row order.
    if (ListModel.RowAt(row).Parent) continue;
    if (ListModel.IsMarked(row) || selection->isRowSelected(row, {})) rows.push_back(row);
  }
  return rows;
}

std::vector<qob::ListItem> FileList::ChosenItems() const {
  std::vector<qob::ListItem> items;
  for (const int row : ChosenRows()) {
    qob::ListItem item = ListModel.RowAt(row).Item;
    // Each item carries the path that FullPath builds: relative to the archive root inside an
    // archive, or the full disk path.
    item.Name = FullPath(ListModel.RowAt(row).Name).toStdString();
    items.push_back(std::move(item));
  }
  return items;
}

int FileList::FocusedRow() const {
  const QModelIndex current = Details->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void FileList::FocusName(const QString& name) {
  SetFocusedRow(ListModel.FindName(name));
}

void FileList::SetFocusedRow(int row) {
  if (row < 0 || row >= ListModel.rowCount()) return;
  const QModelIndex index = ListModel.index(row, 0);
  // NoUpdate moves the current index without touching the selection; the select below then
  // replaces any selection with this row.
  Details->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // The focused row is selected too, unless it is "..", which is never chosen.
  if (!ListModel.RowAt(row).Parent)
    Details->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  CurrentView()->scrollTo(index);
}

QString FileList::SelectionText() const {
  return CountsText(TEXT_SELECTED, ListModel.Counts(ChosenRows()));
}

QString FileList::TotalText() const {
  return CountsText(TEXT_TOTAL, ListModel.TotalCounts());
}

void FileList::ScheduleStatus() {
  StatusDelay.start();
}

// --- Changes ---

QString FileList::ArchiveDescription() const {
  return ArchiveMode ? ArchiveLine(QFileInfo(Archive).fileName(), FolderInside, Info) : QString();
}

QString FileList::FullPath(const QString& name) const {
  // Inside an archive, "x" under "a\\b" gives "a\\b\\x"; on disk, QDir joins the name to the
  // folder.
  if (ArchiveMode) return FolderInside.isEmpty() ? name : FolderInside + '\\' + name;
  return QDir(Folder).filePath(name);
}

void FileList::Report(const QString& text) const {
  // Without a Report callback, errors are not shown.
  if (Callbacks.Report) Callbacks.Report(text);
}

void FileList::StartNewFolder() {
  // The new row would drop a sort in hand and stay among unsorted rows.
  if (!Idle() || ListModel.Sorting()) return;
  // AddNewFolderRow returns the row it appended; the closeEditor handler relies on that row being
  // the last one.
  const int row = ListModel.AddNewFolderRow(Text(TEXT_NEW_FOLDER));
  NewFolderPending = true;
  QAbstractItemView* view = CurrentView();
  view->setFocus();
  SetFocusedRow(row);
  view->edit(ListModel.index(row, 0));
}

void FileList::OnNameEdited(int row, const QString& oldName, const QString& newName) {
  // NewFolderPending decides between making a folder and renaming. A new folder is made even when
  // its name did not change, while a rename happens only when the names differ.
  const bool newFolder = NewFolderPending;
  NewFolderPending = false;
  if (newFolder) {
    if (ArchiveMode) {
      if (Callbacks.AddFolderToArchive) Callbacks.AddFolderToArchive(Archive, FolderInside, newName);
    } else if (!QDir(Folder).mkdir(newName)) {
      // The system error text follows on a second line, read from errno right after the failed
      // call.
      Report(Text(TEXT_CANNOT_CREATE_FOLDER, {QDir(Folder).filePath(newName).toStdString()}) + '\n' +
             SystemError());
    }
  } else if (oldName != newName) {
    if (!QDir(Folder).rename(oldName, newName))
      Report(Text(TEXT_CANNOT_RENAME, {oldName.toStdString(), newName.toStdString()}) + '\n' + SystemError());
  }
  Q_UNUSED(row);
  // Read again, focusing the new name; a failure still shows what is there.
  if (ArchiveMode) {
    PendingFocus = newName;
    Refresh();
  } else {
    ReadFolder(Folder, newName);
  }
}

void FileList::DeleteChosen(bool permanently) {
  const std::vector<int> rows = ChosenRows();
  if (rows.empty()) return;
  // The first chosen row's name is used only when exactly one item is chosen.
  const QString question = DeleteQuestion(ListModel.Counts(rows), ListModel.RowAt(rows.front()).Name);
  // Without a Confirm callback, the delete goes ahead without asking.
  if (Callbacks.Confirm && !Callbacks.Confirm(Text(TEXT_DELETE), question)) return;
  if (ArchiveMode) {
    // Inside an archive, the callback does the deleting and no re-read follows here.
    if (Callbacks.DeleteFromArchive) Callbacks.DeleteFromArchive(Archive, ChosenItems());
    return;
  }
  for (const int row : rows) {
    const ListRow& r = ListModel.RowAt(row);
    const QString path = FullPath(r.Name);
    bool done = false;
    if (!permanently) {
      // A delete that is not permanent moves the item to the trash; a permanent delete removes a
      // folder with all its contents.
      done = QFile::moveToTrash(path);
    } else if (r.Item.IsFolder()) {
      done = QDir(path).removeRecursively();
    } else {
      done = QFile::remove(path);
    }
    // Each failure is reported and the remaining rows are still handled; the list is read again
    // afterwards.
    if (!done) Report(Text(TEXT_CANNOT_DELETE, {path.toStdString()}));
  }
  Refresh();
}

// --- Look ---

QAbstractItemView* FileList::CurrentView() const {
  return currentWidget() == Details ? static_cast<QAbstractItemView*>(Details) : ListStyle;
}

bool FileList::Detailed() const {
  return currentWidget() == Details;
}

void FileList::SetDetailed(bool detailed) {
  // The choice is stored at once, and keyboard focus moves to the new view only if the old view
  // had it.
  Settings.WriteNumber(qob::SETTING_FILE_LIST_DETAILED, detailed ? 1 : 0);
  const bool hadFocus = CurrentView()->hasFocus();
  setCurrentWidget(detailed ? static_cast<QWidget*>(Details) : ListStyle);
  setFocusProxy(currentWidget());
  if (hadFocus) CurrentView()->setFocus();
}

void FileList::ChooseSortKey(int key) {
  const qob::NumberSetting setting =
      ArchiveMode ? qob::SETTING_FILE_LIST_ARC_SORT : qob::SETTING_FILE_LIST_FILE_SORT;
  const int stored = static_cast<int>(Settings.ReadNumber(setting));
  // NextSortKey derives the new key from the stored key and the clicked one; the result is stored
  // and shown before any sort starts.
  const int next = NextSortKey(stored, key);
  Settings.WriteNumber(setting, static_cast<std::uint32_t>(next));
  ShowSortKey(next);
  // A listing under way sorts with the stored key when it ends.
  if (Reading) return;
  ListModel.StartSort(next);
}

void FileList::ApplyColumnWidths() {
  // Each mode's key list gives one stored width per column, in column order.
  const auto apply = [this](const auto& keys) {
    for (std::size_t column = 0; column < keys.size(); ++column)
      Details->setColumnWidth(static_cast<int>(column), static_cast<int>(Settings.ReadNumber(keys[column])));
  };
  if (ArchiveMode)
    apply(qob::SETTING_ARC_COLUMN_WIDTHS);
  else
    apply(qob::SETTING_FILE_COLUMN_WIDTHS);
}

void FileList::FitSizeColumns(const ambrix::ListBatch& items) {
  // Starts from the largest numbers seen so far in this listing, so only a batch with a larger
  // number can widen a column.
  std::uint64_t size = LargestSize;
  std::uint64_t packed = LargestPacked;
  for (const qob::ListItem& item : items) {
    if (item.IsFolder()) continue;
    size = std::max(size, item.UnpackedSize);
    packed = std::max(packed, item.PackedSize);
  }
  // Only a column too narrow for its longest number is widened: a wider layout the user
  // stored stays as it is, and a number cut short tells nothing.
  const QFontMetrics metrics(Details->font());
  // The focus-frame margin plus one, doubled, plus 4 pixels; for example, a 2-pixel margin gives
  // 2*(2+1)+4 = 10.
  const int padding = 2 * (Details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Details) + 1) + 4;
  const auto fit = [&](int key, std::uint64_t largest, std::uint64_t& shown) {
    if (largest <= shown) return;
    shown = largest;
    const int column = ColumnForSortKey(ArchiveMode, key);
    // Measured as the locale writes the number, with its digit grouping.
    const int needed = metrics.horizontalAdvance(QLocale().toString(static_cast<qulonglong>(largest))) + padding;
    if (column >= 0 && Details->columnWidth(column) < needed) Details->setColumnWidth(column, needed);
  };
  fit(SORT_SIZE, size, LargestSize);
  if (ArchiveMode) fit(SORT_PACKED, packed, LargestPacked);
}

void FileList::StoreColumnWidths() const {
  const auto store = [this](const auto& keys) {
    for (std::size_t column = 0; column < keys.size(); ++column) {
      const int width = Details->columnWidth(static_cast<int>(column));
      // Zero widths are not stored, so the last stored value is kept.
      if (width > 0) Settings.WriteNumber(keys[column], static_cast<std::uint32_t>(width));
    }
  };
  if (ArchiveMode)
    store(qob::SETTING_ARC_COLUMN_WIDTHS);
  else
    store(qob::SETTING_FILE_COLUMN_WIDTHS);
}

void FileList::SaveLayout() const {
  StoreColumnWidths();
}

bool FileList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QStackedWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // The keypad flag is dropped, so keypad keys match the same cases as their main-keyboard twins.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  // A key that an open name editor let through (Enter ends the edit) is not the list's.
  if (qobject_cast<QAbstractItemView*>(watched) == nullptr || QApplication::focusWidget() != watched)
    return false;
  if (modifiers == Qt::NoModifier) {
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        OpenFocused();
        return true;
      case Qt::Key_Space:
      case Qt::Key_Insert:
        ToggleMarkOnFocused();
        return true;
      case Qt::Key_F5:
        // F5 re-reads only disk folders, but the key is consumed inside archives too.
        if (!ArchiveMode) Refresh();
        return true;
      case Qt::Key_F2: {
        const int row = FocusedRow();
        if (row >= 0) CurrentView()->edit(ListModel.index(row, 0));
        return true;
      }
      default:
        break;
    }
  }
  // Shift+F10 or Alt+F10 opens the context menu at the focused row's center, or at the viewport's
  // origin when no row is focused.
  if (key->key() == Qt::Key_F10 && (modifiers == Qt::ShiftModifier || modifiers == Qt::AltModifier)) {
    QAbstractItemView* current = CurrentView();
    const QRect focused = current->visualRect(current->currentIndex());
    emit ContextMenuRequested(
        current->viewport()->mapToGlobal(focused.isValid() ? focused.center() : QPoint()));
    return true;
  }
  return QStackedWidget::eventFilter(watched, event);
}

}  // namespace ambrix
