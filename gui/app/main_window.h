#pragma once
// The main window: menus and keys from the command table, the toolbar, the address box,
// the file list and the status bar; the dispatch of every command id; the busy rules
// (while an operation runs only the commands that ask to stop it are taken); dropped
// files; the archive handed over by a later start; and the state kept when it closes.

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "formats/interfaces/command_host.h"

class QAction;
class QMenu;
class QToolBar;

namespace qob {
class SettingsStore;
}

namespace ambrix {

struct ArchiveSelection;
class AddressBox;
class OperationRunner;
class FileList;
class StatusParts;
class UserDialogs;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // What the window asks of the program around it.
  struct Services {
    // An operation runs (a command window is open).
    std::function<bool()> OperationRunning;
    // Asks the running operation to stop.
    std::function<void()> RequestBreak;
    // Opens a page or a file in the desktop's handler.
    std::function<bool(const QUrl&)> OpenUrl;
  };

  MainWindow(const qob::SettingsStore& settings, UserDialogs& dialogs,
             qob::RunMode mode = qob::RunMode::Interactive);
  ~MainWindow() override;

  void SetServices(Services services) { Program = std::move(services); }

  // Runs a command as a menu item, key or toolbar button would.
  void Dispatch(int id);
  QAction* Action(int id) const { return Actions.value(id); }
  QList<int> CommandIds() const { return Actions.keys(); }
  FileList& List() const { return *Files; }
  bool Busy() const;
  // The receiving side of a handed-over archive: refused while busy.
  bool TakeArchive(const QString& path);
  // Opens the archive given at start-up; the answer comes as StartArchiveResult.
  void OpenStartArchive(const QString& path);
  // Files dropped on the window (absolute or relative to the current folder).
  void DropFiles(const QStringList& names);
  // The current folder, the placement and the list's layout, as closing keeps them.
  void StoreState();

 signals:
  // Every command that reaches the dispatch, before it is handled.
  void CommandDispatched(int id);
  void StartArchiveResult(bool opened);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildActions();
  void BuildMenus();
  void BuildToolBar();
  void UpdateToolBarLook();
  void RebuildHistoryMenu();
  void RebuildFavoritesMenu();
  void OpenPathListItem(const QString& path);
  void AddFavorite();
  void OrganizeFavorites();
  void UpdateCommandStates();
  void UpdateLocation();
  void ShowContextMenu(const QPoint& at);
  void OnArchiveOpened(const QString& path, int result);
  void NotAvailable(int id);
  void ViewFocused(int id);
  void AskMask(bool select);
  void GoToPath(const QString& path);
  void OpenUrl(const QUrl& url);
  // The chosen items of the open archive, or all it lists when none are chosen.
  ArchiveSelection ChosenOrAll() const;
  void RunExtraction(bool test);
  // Adds disk files (absolute paths; none: the chosen or focused items of the listed
  // folder) to the archive the user names.
  void AddFiles(QStringList names);
  void AddFolderToArchive(const QString& archive, const QString& folderInside, const QString& name);
  void RepairFocused();

  const qob::SettingsStore& Settings;
  UserDialogs& Dialogs;
  const qob::RunMode Mode;
  Services Program;
  FileList* Files = nullptr;
  AddressBox* Address = nullptr;
  StatusParts* Status = nullptr;
  QToolBar* Tools = nullptr;
  QMenu* HistoryMenu = nullptr;
  QMenu* FavoritesMenu = nullptr;
  QHash<int, QAction*> Actions;
  QList<QAction*> HistoryActions;
  QList<QAction*> FavoriteActions;    // the first ten favorites, with their keys
  QString LastMask;                   // the last mask of the select and deselect dialogs
  QString QuietArchive;               // an archive tried without an error box (a drop)
  QString StartArchive;               // the archive given at start-up
  QString DefaultPassword;            // for adds and extractions; kept only while the program runs
  QPointer<OperationRunner> Running;  // the operation this window started last
};

}  // namespace ambrix
