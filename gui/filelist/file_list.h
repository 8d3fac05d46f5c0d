#pragma once
// The file list: the main window's central list, in which a disk folder and a folder
// inside an archive look and behave alike. It reads folders and archives through a
// ListReader on its own thread (the rows arrive in batches, so the list can be scrolled
// while a big archive loads), keeps the two selections, sorts, watches the listed disk
// folder for changes, moves into and out of folders and archives, renames and creates
// folders in place, and deletes chosen files to the trash or for good.
//
// What needs the rest of the program (the context menu's commands, running a delete
// inside an archive, reporting failures, asking) goes out through the hooks below, so
// that tests can drive the list without a window around it.

#include <QFileSystemWatcher>
#include <QPointer>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <deque>
#include <functional>
#include <vector>

#include "gui/filelist/file_list_model.h"
#include "gui/filelist/list_reader.h"

class QTreeView;
class QListView;
class QAbstractItemView;

namespace qob {
class SettingsStore;
}

namespace ambrix {

class FileList : public QStackedWidget {
  Q_OBJECT

 public:
  struct Hooks {
    // A yes/no question (title, text); true for Yes.
    std::function<bool(const QString&, const QString&)> Confirm;
    // A failure to report (the diagnostic list's row).
    std::function<void(const QString&)> Report;
    // Runs the delete of these items (full paths inside the archive) from the open
    // archive; the list re-reads the archive when it is done.
    std::function<void(const QString& archive, const std::vector<qob::ListItem>& items)> DeleteFromArchive;
    // Creates a folder of this name in the archive's current folder.
    std::function<void(const QString& archive, const QString& folderInside, const QString& name)>
        AddFolderToArchive;
  };

  FileList(const qob::SettingsStore& settings, QWidget* parent = nullptr);
  ~FileList() override;

  void SetHooks(Hooks hooks) { Callbacks = std::move(hooks); }

  // --- Where the list is ---
  bool InArchive() const { return ArchiveMode; }
  // The listed disk folder; in archive mode the folder that holds the archive.
  const QString& DiskFolder() const { return Folder; }
  const QString& ArchivePath() const { return Archive; }
  // The folder inside the archive, "\" between levels, empty at its root.
  const QString& ArchiveFolder() const { return FolderInside; }
  // What the open archive's type supports (the shell's operations mask).
  unsigned SupportedOps() const { return Supported; }
  // The open archive's line for the address box; empty in folder mode.
  QString ArchiveDescription() const;
  // No reading is under way, and the rows read are in their order.
  bool Idle() const { return !Reading && !FinishPending; }

  // --- Moving ---
  // Reads a disk folder (a folder that vanished climbs to its nearest parent) and
  // focuses the named row, else the first.
  void ReadFolder(const QString& folder, const QString& focusName = {});
  // Opens an archive and lists its root; ArchiveOpened tells the result.
  void OpenArchive(const QString& path);
  // Reads the listed folder or archive folder again, keeping the focused row.
  void Refresh();
  // ".." up a level, "\" (in an archive) leaves it, "/" the disk's root, else a name in
  // the listed folder.
  void GoTo(const QString& name);
  // Enter or a double click: into a folder or an archive; a file that is no archive
  // asks for it to be viewed (ViewRequested).
  void OpenFocused();

  // --- Selections ---
  void SelectAll();
  // Marks (select) or unmarks and deselects (deselect) the rows whose name matches.
  void MarkByMask(const QString& mask, bool select);
  void InvertSelection();
  void ToggleMarkOnFocused();
  // The chosen rows (selected or marked), never "..".
  std::vector<int> ChosenRows() const;
  // The chosen items with their full paths (inside the archive: "\" between levels).
  std::vector<qob::ListItem> ChosenItems() const;
  int FocusedRow() const;
  void FocusName(const QString& name);

  // --- Changes ---
  void StartNewFolder();
  void DeleteChosen(bool permanently);

  // --- Look ---
  void SetDetailed(bool detailed);
  bool Detailed() const;
  // A column click or a "Sort by" item: the key (NextSortKey turns it round).
  void ChooseSortKey(int key);
  // Stores the column widths of the current mode and both sort keys.
  void SaveLayout() const;

  FileListModel& Model() { return ListModel; }
  QAbstractItemView* CurrentView() const;
  QTreeView* DetailsView() const { return Details; }
  QString SelectionText() const;
  QString TotalText() const;

 signals:
  void LocationChanged();
  // 1 opened, -1 cannot be opened, 0 not recognised.
  void ArchiveOpened(const QString& path, int result);
  void ListingFinished();
  void StatusTextsChanged(const QString& selection, const QString& total);
  void ViewRequested(const QString& path);
  void ContextMenuRequested(const QPoint& globalPosition);
  void BusyText(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Pending { None, Disk, OpenArchive, ArchiveFolder, TryArchive };

  quint64 NextTicket();
  void StartDisk(const QString& folder, const QString& focusName);
  void EnterArchiveMode(bool archive);
  void ResetRows();
  void OnBatch(quint64 ticket, const ambrix::ListBatch& items);
  void TakeNextBatch();
  void TakeBatch(const ambrix::ListBatch& items);
  void OnFinished(quint64 ticket, const ambrix::ListingEnd& end);
  void EndListing(const ambrix::ListingEnd& end);
  void FinishListing(const QString& focusName);
  void OnSorted();
  void ShowSortKey(int key);
  void OnNameEdited(int row, const QString& oldName, const QString& newName);
  void OnFolderChanged();
  void ScheduleStatus();
  void ApplyColumnWidths();
  void FitSizeColumns(const ambrix::ListBatch& items);
  void StoreColumnWidths() const;
  void SetFocusedRow(int row);
  QString FullPath(const QString& name) const;
  void Report(const QString& text) const;

  const qob::SettingsStore& Settings;
  FileListModel ListModel;
  QTreeView* Details = nullptr;
  QListView* ListStyle = nullptr;
  QThread ReaderThread;
  ListReader* Reader = nullptr;
  QFileSystemWatcher Watcher;
  QTimer WatchDelay;
  QTimer StatusDelay;
  // Batches of the latest ticket not taken yet, one a turn of the event loop (BatchTurn),
  // and the reading's end when it came before they were all in.
  std::deque<ListBatch> Waiting;
  QTimer BatchTurn;
  ListingEnd WaitingEnd;
  bool EndWaits = false;
  Hooks Callbacks;

  bool ArchiveMode = false;
  QString Folder;
  QString Archive;
  QString FolderInside;
  unsigned Supported = 0;
  qob::ArchiveInfo Info;  // of the open archive
  quint64 Ticket = 0;
  bool Reading = false;
  Pending Kind = Pending::None;
  QString PendingFocus;    // the row to focus when the reading ends
  QString PendingArchive;  // the archive being opened
  QString TryFile;         // a focused file tried as an archive
  int KeptPosition = -1;   // Refresh keeps the focused position when its name is gone
  // The listing has ended and waits for its rows' order; then it focuses FinishFocus.
  bool FinishPending = false;
  QString FinishFocus;
  bool NewFolderPending = false;
  // The largest sizes listed so far: the size columns are widened to show them whole.
  std::uint64_t LargestSize = 0;
  std::uint64_t LargestPacked = 0;
};

}  // namespace ambrix
