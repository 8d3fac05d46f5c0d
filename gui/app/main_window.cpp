/*
 * Builds the program's main window around a FileList and routes every menu item, key, toolbar
 * button, context item, status-bar click and drop through Dispatch by command id. Actions come
 * from the command table, one per row, and UpdateCommandStates sets their enabled, visible and
 * checked states from the list's mode (disk folder or archive) and from the archive type's
 * supported operations. The list's signals drive the address box, status bar, title and
 * archive-open handling. Each operation it starts (add, extract, delete, view) is kept in Running,
 * and Busy() blocks new commands, drops and closing while one runs. History and favorites come
 * from PathList over the settings, and their menus are rebuilt after every change.
 */
#include "gui/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

#include "core/file/temp_sweep.h"
#include "core/log/log_writer.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_store.h"
#include "formats/shell/archive_shell.h"
#include "gui/app/archive_commands.h"
#include "gui/app/archive_name.h"
#include "gui/app/command_table.h"
#include "gui/app/manual.h"
#include "gui/app/user_dialogs.h"
#include "gui/app/window_placement.h"
#include "gui/command/diagnostic_list.h"
#include "gui/command/operation_runner.h"
#include "gui/command/program_services.h"
#include "gui/command/repair_front_end.h"
#include "gui/command/run_operation.h"
#include "gui/filelist/file_list.h"
#include "gui/widgets/address_box.h"
#include "gui/widgets/path_list.h"
#include "gui/widgets/status_parts.h"
#include "gui/widgets/theme_icon.h"

namespace ambrix {

namespace {

// Numbers of the texts this window uses; some come from the shared text ids, the rest are plain
// numbers of the text table.
enum TextNumber {
  TEXT_WARNING = 101,
  TEXT_ERROR = 102,
  TEXT_PATH_NOT_ACCESSIBLE = 108,
  TEXT_CANNOT_CREATE_FOLDER = 503,
  TEXT_SELECT_NEW_FOLDER = 330,
  TEXT_CANNOT_OPEN = 501,
  TEXT_UNKNOWN_FORMAT = 508,
  TEXT_VIEW_LOG = 700,
  TEXT_LOG_EMPTY = 701,
  TEXT_ABORT_QUESTION = 790,
  TEXT_USER_BREAK = 791,
  TEXT_CLEAR_LOG = 970,
  TEXT_CLEAR_LOG_QUESTION = 971,
  TEXT_MENU_FILE = qob::TXT_MENU_FILE,
  TEXT_MENU_COMMANDS = qob::TXT_MENU_COMMANDS,
  TEXT_MENU_HISTORY = qob::TXT_MENU_HISTORY,
  TEXT_MENU_FAVORITES = qob::TXT_MENU_FAVORITES,
  TEXT_MENU_OPTIONS = qob::TXT_MENU_OPTIONS,
  TEXT_MENU_HELP = qob::TXT_MENU_HELP,
  TEXT_NOT_AVAILABLE = qob::TXT_NOT_AVAILABLE_YET,
  TEXT_SELECT_FILES = qob::TXT_SELECT_FILES,
  TEXT_DESELECT_FILES = qob::TXT_DESELECT_FILES,
  TEXT_TITLE = qob::TXT_WINDOW_TITLE,
  TEXT_PROGRAM = qob::TXT_PROGRAM_NAME,
  TEXT_TOOLBAR = qob::TXT_TOOLBAR,
  // The list's context menu.
  TEXT_VIEW_AS = 817,
  TEXT_SORT_BY = 818,
  TEXT_DRIVES = 821,
  TEXT_ENTER_PASSWORD = 822,
  TEXT_ADD_TO_FAVORITES = 823,
  TEXT_SELECT_ALL_CONTEXT = 800,
  TEXT_EXTRACT_FILES = 801,
  TEXT_TEST_FILES = 803,
  TEXT_LOCK_CONTEXT = 808,
  TEXT_REPAIR_CONTEXT = 812,
};

// Fetches a numbered text, filled with its arguments, as a QString.
QString Text(int id, const std::vector<qob::TextArg>& args = {}) {
  return QString::fromStdString(qob::Text(id, args));
}

// A menu text without its mnemonic, for notes about the command.
QString PlainText(int textId) {
  // For example, a menu text "&Add..." becomes "Add": every '&' and every "..." is removed.
  return Text(textId).remove('&').remove(QStringLiteral("..."));
}

// The theme icons of the toolbar's buttons, with Qt's own icons when the theme has none.
QIcon CommandIcon(int id) {
  // A menu item and its toolbar button get the same icon; any other id gets a null icon, so its
  // action shows none.
  switch (id) {
    case CMD_ADD:
    case CMD_TB_ADD:
      return ThemeIcon({"archive-insert", "list-add", "document-new"}, QStyle::SP_FileDialogNewFolder);
    case CMD_EXTRACT:
    case CMD_EXTRACT_TO:
    case CMD_GROUP_EXTRACT:
    case CMD_TB_EXTRACT:
    case CMD_TB_EXTRACT_TO:
    case CMD_TB_GROUP_EXTRACT:
      return ThemeIcon({"archive-extract", "document-save", "document-export"}, QStyle::SP_DialogSaveButton);
    case CMD_TEST:
    case CMD_GROUP_TEST:
    case CMD_TB_TEST:
    case CMD_TB_GROUP_TEST:
      return ThemeIcon({"emblem-default", "dialog-ok-apply", "object-select-symbolic"},
                       QStyle::SP_DialogApplyButton);
    case CMD_VIEW:
    case CMD_TB_VIEW:
    case CMD_TB_ARC_VIEW:
      return ThemeIcon({"document-preview", "zoom-in", "edit-find"}, QStyle::SP_FileDialogContentsView);
    case CMD_DELETE:
    case CMD_TB_DELETE:
    case CMD_TB_ARC_DELETE:
      return ThemeIcon({"edit-delete", "user-trash"}, QStyle::SP_TrashIcon);
    case CMD_INFO:
    case CMD_TB_INFO:
      return ThemeIcon({"dialog-information", "help-about"}, QStyle::SP_MessageBoxInformation);
    case CMD_REPAIR:
    case CMD_TB_REPAIR:
      return ThemeIcon({"tools-wizard", "applications-engineering", "preferences-system"},
                       QStyle::SP_BrowserReload);
    case CMD_ESTIMATE:
    case CMD_TB_ESTIMATE:
      return ThemeIcon({"accessories-calculator", "utilities-system-monitor"}, QStyle::SP_FileDialogInfoView);
    case CMD_UP:
    case CMD_TB_UP:
      return ThemeIcon({"go-up"}, QStyle::SP_FileDialogToParent);
    case CMD_EXIT:
      return ThemeIcon({"application-exit"}, QStyle::SP_DialogCloseButton);
    case CMD_HELP_TOPICS:
      return ThemeIcon({"help-contents", "help-browser"}, QStyle::SP_DialogHelpButton);
    default:
      return {};
  }
}

// The buttons of each mode, in toolbar order.
constexpr int FOLDER_BUTTONS[] = {CMD_TB_ADD,    CMD_TB_GROUP_EXTRACT, CMD_TB_GROUP_TEST, CMD_TB_VIEW,
                                  CMD_TB_DELETE, CMD_TB_REPAIR,        CMD_TB_ESTIMATE};
// Both arrays are added to the toolbar once; UpdateCommandStates then shows only the set for the
// list's current mode.
constexpr int ARCHIVE_BUTTONS[] = {CMD_TB_UP,       CMD_TB_EXTRACT,    CMD_TB_EXTRACT_TO, CMD_TB_TEST,
                                   CMD_TB_ARC_VIEW, CMD_TB_ARC_DELETE, CMD_TB_INFO};

}  // namespace

// The order matters: Files must exist before BuildActions, because ListOnly actions are attached
// to it, and Address must exist before BuildToolBar puts it in the address bar.
MainWindow::MainWindow(const qob::SettingsStore& settings, UserDialogs& dialogs, qob::RunMode mode)
    : Settings(settings), Dialogs(dialogs), Mode(mode) {
  setObjectName(QStringLiteral("AmbrixWindow"));
  setWindowTitle(Text(TEXT_PROGRAM));
  setAcceptDrops(true);
  // The size of a first start, before any placement is stored.
  resize(900, 600);
  // The program-wide hooks: Busy() asks OperationRunning, and RequestBreak reaches the current
  // operation only while Running holds one.
  Program.OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  Program.OperationRunning = [] { return OperationRunning(); };
  Program.RequestBreak = [this] {
    if (Running) Running->RequestStop();
  };
  UseProgramSettings(settings);
  // Help requests by topic open the manual's address through this window's OpenUrl.
  UseHelpHandler([this](int topic) { OpenUrl(ManualUrl(topic)); });

  Files = new FileList(settings, this);
  setCentralWidget(Files);
  Status = new StatusParts(this);
  setStatusBar(Status);
  Address = new AddressBox(this);

  // The list asks back through these hooks. A delete inside an archive starts an operation kept in
  // Running, and the list is refreshed when it ends, whatever its result.
  FileList::Hooks hooks;
  hooks.Confirm = [this](const QString& title, const QString& text) { return Dialogs.AskYesNo(title, text); };
  hooks.Report = [](const QString& text) { DiagnosticList::Report(QString(), text, true); };
  hooks.DeleteFromArchive = [this](const QString& archive, const std::vector<qob::ListItem>& items) {
    Running = ambrix::DeleteFromArchive(this, {archive, Files->ArchiveFolder(), items, DefaultPassword},
                                        [this](int) { Files->Refresh(); });
  };
  hooks.AddFolderToArchive = [this](const QString& archive, const QString& folderInside,
                                    const QString& name) { AddFolderToArchive(archive, folderInside, name); };
  Files->SetHooks(std::move(hooks));

  // Menus and the toolbar take their items from Actions, so they must come after BuildActions.
  BuildActions();
  BuildMenus();
  BuildToolBar();

  connect(Files, &FileList::StatusTextsChanged, Status, &StatusParts::ShowTexts);
  connect(Files, &FileList::BusyText, Status, &StatusParts::ShowBusy);
  connect(Files, &FileList::LocationChanged, this, &MainWindow::UpdateLocation);
  // The archive's line needs the whole listing; the folder path is known before.
  connect(Files, &FileList::ListingFinished, this, &MainWindow::UpdateLocation);
  connect(Files, &FileList::ArchiveOpened, this, &MainWindow::OnArchiveOpened);
  connect(Files, &FileList::ContextMenuRequested, this, &MainWindow::ShowContextMenu);
  // Inside an archive, the focused row is extracted and viewed and the given path is not used; on
  // disk, the path is opened by the desktop.
  connect(Files, &FileList::ViewRequested, this, [this](const QString& path) {
    if (Files->InArchive())
      ViewFocused(CMD_VIEW_FOCUSED);
    else
      OpenUrl(QUrl::fromLocalFile(path));
  });
  connect(Address, &AddressBox::PathChosen, this, &MainWindow::GoToPath);
  // Both clicks go through Dispatch, so the busy rule applies to them as it does to the menu
  // items.
  connect(Status, &StatusParts::DriveClicked, this, [this] { Dispatch(CMD_CHANGE_DRIVE); });
  connect(Status, &StatusParts::PasswordClicked, this, [this] { Dispatch(CMD_PASSWORD); });
  UpdateCommandStates();
}

MainWindow::~MainWindow() = default;

// --- Building ---

void MainWindow::BuildActions() {
  // Each action carries its id as data and, when triggered, calls Dispatch(id). Actions maps each
  // id to its action for all later lookups.
  for (const CommandRow& row : CommandTable()) {
    auto* action = new QAction(row.TextId != 0 ? Text(row.TextId) : QString(), this);
    action->setData(row.Id);
    action->setIcon(CommandIcon(row.Id));
    if (row.Key != 0) action->setShortcut(QKeySequence(QKeyCombination::fromCombined(row.Key)));
    // setShortcuts replaces the F1 set from the table with the platform's help-contents keys.
    if (row.Id == CMD_HELP_TOPICS) action->setShortcuts(QKeySequence::HelpContents);
    connect(action, &QAction::triggered, this, [this, id = row.Id] { Dispatch(id); });
    // This applies to Backspace and Shift+Delete.
    if (row.Menu == MenuPlace::ListOnly) {
      // Keys that mean something else in the address box act only in the list.
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      Files->addAction(action);
    } else {
      addAction(action);
    }
    Actions.insert(row.Id, action);
  }
  for (const int id : {CMD_LIST_STYLE, CMD_DETAILS_STYLE, CMD_LARGE_BUTTONS, CMD_BUTTON_TEXTS})
    Actions[id]->setCheckable(true);
  for (int id = CMD_SORT_NAME; id <= CMD_SORT_ORIGINAL; ++id) Actions[id]->setCheckable(true);
  // History items and favorites: the first ten favorites have Ctrl+1 to Ctrl+0.
  for (int i = 0; i < HISTORY_COUNT; ++i) {
    auto* action = new QAction(this);
    connect(action, &QAction::triggered, this, [this, id = HISTORY_FIRST_ID + i] { Dispatch(id); });
    HistoryActions.append(action);
  }
  for (int i = 0; i < FAVORITE_KEYED_COUNT; ++i) {
    auto* action = new QAction(this);
    action->setShortcutContext(Qt::WindowShortcut);
    // For example, i = 0 gives Key_1, i = 8 gives Key_9, and i = 9 gives (10) % 10 = 0, so the
    // tenth favorite gets Ctrl+0. The actions are added to the window so that their keys work
    // while the menu is closed.
    action->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + (i + 1) % 10)));
    connect(action, &QAction::triggered, this, [this, id = FAVORITE_FIRST_ID + i] { Dispatch(id); });
    addAction(action);
    FavoriteActions.append(action);
  }
}

void MainWindow::BuildMenus() {
  // Rows go in table order. A separator is added only when the menu already has items, so a
  // flagged first row gets none.
  const auto fill = [this](QMenu* menu, MenuPlace place) {
    for (const CommandRow& row : CommandTable()) {
      if (row.Menu != place) continue;
      if (row.SeparatorBefore && !menu->isEmpty()) menu->addSeparator();
      menu->addAction(Actions[row.Id]);
    }
  };
  fill(menuBar()->addMenu(Text(TEXT_MENU_FILE)), MenuPlace::File);
  fill(menuBar()->addMenu(Text(TEXT_MENU_COMMANDS)), MenuPlace::Commands);
  // The History and Favorites menus have no rows of their own (their items are None), so the
  // rebuild functions fill them instead of fill.
  HistoryMenu = menuBar()->addMenu(Text(TEXT_MENU_HISTORY));
  FavoritesMenu = menuBar()->addMenu(Text(TEXT_MENU_FAVORITES));
  fill(menuBar()->addMenu(Text(TEXT_MENU_OPTIONS)), MenuPlace::Options);
  fill(menuBar()->addMenu(Text(TEXT_MENU_HELP)), MenuPlace::Help);
  RebuildHistoryMenu();
  RebuildFavoritesMenu();
}

// addToolBarBreak puts the address bar on a row of its own under the buttons.
void MainWindow::BuildToolBar() {
  Tools = new QToolBar(Text(TEXT_TOOLBAR), this);
  Tools->setObjectName(QStringLiteral("mainToolBar"));
  Tools->setMovable(false);
  for (const int id : FOLDER_BUTTONS) Tools->addAction(Actions[id]);
  for (const int id : ARCHIVE_BUTTONS) Tools->addAction(Actions[id]);
  addToolBar(Qt::TopToolBarArea, Tools);
  addToolBarBreak();
  auto* addressBar = new QToolBar(this);
  addressBar->setObjectName(QStringLiteral("addressBar"));
  addressBar->setMovable(false);
  addressBar->addWidget(Address);
  addToolBar(Qt::TopToolBarArea, addressBar);
  // A right click on the toolbar offers only the two look toggles, which are the same checkable
  // actions Dispatch handles.
  Tools->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Tools, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(Actions[CMD_LARGE_BUTTONS]);
    menu.addAction(Actions[CMD_BUTTON_TEXTS]);
    menu.exec(Tools->mapToGlobal(at));
  });
  UpdateToolBarLook();
}

// Reads both settings every time, so the check marks always match what the toolbar shows.
void MainWindow::UpdateToolBarLook() {
  const bool large = Settings.ReadNumber(qob::SETTING_TOOLBAR_LARGE_BUTTONS) != 0;
  const bool texts = Settings.ReadNumber(qob::SETTING_TOOLBAR_BUTTONS_TEXT) != 0;
  Actions[CMD_LARGE_BUTTONS]->setChecked(large);
  Actions[CMD_BUTTON_TEXTS]->setChecked(texts);
  Tools->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
  Tools->setToolButtonStyle(texts ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
}

// DropMissing is applied before the entries are read. At most HistoryActions.size() (16) entries
// are shown. Each action's data holds its path, which Dispatch reads back by index.
void MainWindow::RebuildHistoryMenu() {
  const PathList history(Settings, PathList::Kind::History);
  history.DropMissing();
  HistoryMenu->clear();
  HistoryMenu->addAction(Actions[CMD_CLEAR_HISTORY]);
  const QStringList list = history.Entries();
  if (!list.isEmpty()) HistoryMenu->addSeparator();
  for (int i = 0; i < list.size() && i < HistoryActions.size(); ++i) {
    HistoryActions[i]->setText(history.MenuText(i, list[i]));
    HistoryActions[i]->setData(list[i]);
    HistoryMenu->addAction(HistoryActions[i]);
  }
}

void MainWindow::RebuildFavoritesMenu() {
  const PathList favorites(Settings, PathList::Kind::Favorites);
  FavoritesMenu->clear();  // deletes the items past the tenth, which the menu owns
  FavoritesMenu->addAction(Actions[CMD_ADD_FAVORITE]);
  FavoritesMenu->addAction(Actions[CMD_ORGANIZE_FAVORITES]);
  const QStringList list = favorites.Entries();
  if (!list.isEmpty()) FavoritesMenu->addSeparator();
  // The first ten entries reuse the keyed actions. Any further entry gets a new action owned by
  // the menu, with id 1100 + i. Dispatch looks a favorite up again by index in the stored list, so
  // no path is kept on the action.
  for (int i = 0; i < list.size(); ++i) {
    if (i < FavoriteActions.size()) {
      FavoriteActions[i]->setText(favorites.MenuText(i, list[i]));
      FavoritesMenu->addAction(FavoriteActions[i]);
    } else {
      QAction* action = FavoritesMenu->addAction(favorites.MenuText(i, list[i]));
      connect(action, &QAction::triggered, this, [this, id = FAVORITE_FIRST_ID + i] { Dispatch(id); });
    }
  }
}

// A folder is simply read. For a file, its folder is read first and given the file's name, then
// the file is opened as an archive.
void MainWindow::OpenPathListItem(const QString& path) {
  if (QFileInfo(path).isDir()) {
    Files->ReadFolder(path);
    return;
  }
  // Anything else opens as an archive chosen in its folder would.
  Files->ReadFolder(QFileInfo(path).absolutePath(), QFileInfo(path).fileName());
  Files->OpenArchive(path);
}

// The proposal is the open archive's path when the list is inside one, else the disk folder.
// Cancelling leaves the list unchanged.
void MainWindow::AddFavorite() {
  const QString proposed = Files->InArchive() ? Files->ArchivePath() : Files->DiskFolder();
  const std::optional<QString> path = Dialogs.AskFavorite(proposed);
  if (!path) return;
  PathList(Settings, PathList::Kind::Favorites).Add(*path);
  RebuildFavoritesMenu();
}

// The dialog returns the whole edited list, or nothing on cancel, and the whole list is stored.
void MainWindow::OrganizeFavorites() {
  const PathList favorites(Settings, PathList::Kind::Favorites);
  const std::optional<QStringList> list = Dialogs.OrganizeFavorites(favorites.Entries(), Files->DiskFolder());
  if (!list) return;
  favorites.Store(*list);
  RebuildFavoritesMenu();
}

// --- State ---

bool MainWindow::Busy() const {
  // False when no OperationRunning hook is set.
  return Program.OperationRunning && Program.OperationRunning();
}

// A row is enabled when its mode is Any or matches the list's mode. For example, an Archive row on
// a disk folder gives (true) == false, so it is disabled. Inside an archive, a row whose
// SupportBit the archive type lacks is disabled as well. Support bits are ignored on disk folders.
void MainWindow::UpdateCommandStates() {
  const bool archive = Files->InArchive();
  const unsigned supported = Files->SupportedOps();
  const auto contains = [](const auto& ids, int id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
  };
  for (const CommandRow& row : CommandTable()) {
    bool enabled = row.Mode == CommandMode::Any || (row.Mode == CommandMode::Archive) == archive;
    if (archive && row.SupportBit != 0 && (supported & row.SupportBit) == 0) enabled = false;
    QAction* action = Actions[row.Id];
    // The toolbar shows the buttons of the mode the list is in. Visibility first: a
    // hidden action counts as disabled until it is shown again.
    if (contains(FOLDER_BUTTONS, row.Id)) action->setVisible(!archive);
    // Archive buttons are also hidden when disabled; folder buttons change only with the mode.
    if (contains(ARCHIVE_BUTTONS, row.Id)) action->setVisible(archive && enabled);
    action->setEnabled(enabled);
  }
  Actions[CMD_LIST_STYLE]->setChecked(!Files->Detailed());
  Actions[CMD_DETAILS_STYLE]->setChecked(Files->Detailed());
  // The key is reduced modulo 32 before the comparison, so keys that differ by multiples of 32
  // check the same item.
  const int key = Files->Model().CurrentSortKey() % 32;
  for (int id = CMD_SORT_NAME; id <= CMD_SORT_ORIGINAL; ++id)
    Actions[id]->setChecked(SortKeyForCommand(id) == key);
}

// At a root folder dirName() is empty, so the title shows the full path instead. Command states
// are updated afterwards because the mode may have just changed.
void MainWindow::UpdateLocation() {
  const QFileIconProvider icons;
  Status->ShowDrive(Files->DiskFolder());
  if (Files->InArchive()) {
    Address->ShowLocation(Files->ArchiveDescription(), icons.icon(QFileInfo(Files->ArchivePath())));
    setWindowTitle(Text(TEXT_TITLE, {QFileInfo(Files->ArchivePath()).fileName().toStdString()}));
  } else {
    const QDir folder(Files->DiskFolder());
    Address->ShowLocation(QDir::toNativeSeparators(Files->DiskFolder()),
                          icons.icon(QAbstractFileIconProvider::Folder));
    const QString name = folder.isRoot() ? Files->DiskFolder() : folder.dirName();
    setWindowTitle(Text(TEXT_TITLE, {name.toStdString()}));
  }
  UpdateCommandStates();
}

// The last disk folder is written even when the list is inside an archive.
void MainWindow::StoreState() {
  Settings.WriteText(qob::SETTING_GENERAL_LAST_FOLDER, Files->DiskFolder().toStdString());
  // A command-line run never showed the window: its place is not the user's.
  if (Mode != qob::RunMode::CommandLine) SavePlacement(*this, Settings);
  Files->SaveLayout();
}

// --- Events ---

void MainWindow::closeEvent(QCloseEvent* event) {
  // The window stays open, and nothing is stored until a later close while idle.
  if (Busy()) {
    // Closing while an operation runs only asks it to stop.
    if (Program.RequestBreak) Program.RequestBreak();
    event->ignore();
    return;
  }
  StoreState();
  event->accept();
}

// Drops are offered only with URLs and while idle; dropEvent then keeps only local files.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls() && !Busy()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  if (Busy()) return;
  QStringList names;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) names.append(url.toLocalFile());
  if (names.isEmpty()) return;
  event->acceptProposedAction();
  DropFiles(names);
}

// A single file on a disk folder is first tried as an archive. Its absolute path goes into
// QuietArchive, so that if opening fails, OnArchiveOpened adds the file instead of reporting an
// error. A single file dropped while inside an archive, or any other set, goes straight to
// AddFiles.
void MainWindow::DropFiles(const QStringList& names) {
  if (Busy() || names.isEmpty()) return;
  // One file dropped on a disk folder may be an archive to open; anything else is added.
  if (names.size() == 1 && !Files->InArchive() && QFileInfo(names.front()).isFile()) {
    QuietArchive = QFileInfo(names.front()).absoluteFilePath();
    Files->OpenArchive(names.front());
    return;
  }
  QStringList absolute;
  for (const QString& name : names) absolute.append(QFileInfo(name).absoluteFilePath());
  AddFiles(absolute);
}

// Both markers are cleared on every result, so only the open they were set for is treated as quiet
// or as the start archive. A successful open goes into history, and StartArchiveResult is emitted
// only for the start archive, with true or false.
void MainWindow::OnArchiveOpened(const QString& path, int result) {
  const bool quiet = path == QuietArchive;
  QuietArchive.clear();
  const bool start = !StartArchive.isEmpty() && path == StartArchive;
  if (start) StartArchive.clear();
  if (result == qob::OPEN_DONE) {
    PathList(Settings, PathList::Kind::History).Add(path);
    RebuildHistoryMenu();
    UpdateCommandStates();
    if (start) emit StartArchiveResult(true);
    return;
  }
  if (quiet) {
    // A dropped file that is no archive is added to one.
    AddFiles({path});
    return;
  }
  // OPEN_NOT_READABLE gets the cannot-open text; any other failing result is reported as an
  // unknown format.
  const QString text = result == qob::OPEN_NOT_READABLE ? Text(TEXT_CANNOT_OPEN, {path.toStdString()})
                                                        : path + '\n' + Text(TEXT_UNKNOWN_FORMAT);
  Dialogs.ShowError(Text(TEXT_ERROR), text);
  if (start) emit StartArchiveResult(false);
}

// Returns false only when busy. True means the open was started, not that it succeeded, and the
// window is brought to the front.
bool MainWindow::TakeArchive(const QString& path) {
  if (Busy()) return false;
  Files->OpenArchive(path);
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  return true;
}

// The path is made absolute so that it can be compared with the path OnArchiveOpened receives.
void MainWindow::OpenStartArchive(const QString& path) {
  StartArchive = QFileInfo(path).absoluteFilePath();
  Files->OpenArchive(StartArchive);
}

// --- Commands ---

void MainWindow::NotAvailable(int id) {
  const CommandRow* row = FindCommand(id);
  const QString name = row != nullptr && row->TextId != 0 ? PlainText(row->TextId) : QString::number(id);
  Dialogs.ShowNote(Text(TEXT_PROGRAM), Text(TEXT_NOT_AVAILABLE, {name.toStdString()}));
}

void MainWindow::OpenUrl(const QUrl& url) {
  if (Program.OpenUrl) Program.OpenUrl(url);
}

// Only a leading "~" is replaced; for example, "~/doc" becomes the home folder followed by "/doc".
// A relative path is resolved against the current disk folder, and an absolute one stays as it is.
// Focus returns to the list in every case.
void MainWindow::GoToPath(const QString& path) {
  const QString expanded = path.startsWith('~') ? QDir::homePath() + path.mid(1) : path;
  const QFileInfo info(QDir(Files->DiskFolder()).absoluteFilePath(expanded));
  if (info.isDir())
    Files->ReadFolder(info.absoluteFilePath());
  else if (info.isFile())
    Files->OpenArchive(info.absoluteFilePath());
  else
    Dialogs.ShowError(Text(TEXT_ERROR), Text(TEXT_PATH_NOT_ACCESSIBLE, {path.toStdString()}));
  Files->setFocus();
}

// The stored history is loaded with empty entries skipped, and the last mask (or "*.*" the first
// time) is moved to the top without duplicates. Select and deselect share LastMask. Cancelling
// saves nothing.
void MainWindow::AskMask(bool select) {
  const std::string historyName(qob::HISTORY_SELECT_MASK);
  QStringList history;
  for (const std::string& entry : Settings.LoadHistory(historyName))
    if (!entry.empty()) history.append(QString::fromStdString(entry));
  const QString first = LastMask.isEmpty() ? QStringLiteral("*.*") : LastMask;
  history.removeAll(first);
  history.prepend(first);
  const std::optional<QString> mask =
      Dialogs.AskMask(Text(select ? TEXT_SELECT_FILES : TEXT_DESELECT_FILES), history);
  if (!mask) return;
  Settings.SaveHistory(historyName, mask->toStdString());
  LastMask = *mask;
  Files->MarkByMask(*mask, select);
}

// Does nothing without a focused row or on a folder. Inside an archive, the item's name is made
// its full path in the archive, joined with '\\', before the copy is extracted.
void MainWindow::ViewFocused(int id) {
  const int row = Files->FocusedRow();
  if (row < 0) return;
  const ListRow& focused = Files->Model().RowAt(row);
  if (focused.Item.IsFolder()) return;
  if (Files->InArchive()) {
    // Viewing from an archive extracts a copy first, as an operation.
    qob::ListItem item = focused.Item;
    item.Name =
        (Files->ArchiveFolder().isEmpty() ? focused.Name : Files->ArchiveFolder() + '\\' + focused.Name)
            .toStdString();
    Running = ExtractForViewing(this, {Files->ArchivePath(), Files->ArchiveFolder(), {item}, DefaultPassword},
                                [this](const QString& copy) { OpenUrl(QUrl::fromLocalFile(copy)); });
    // A null Running means the extraction could not start; the error names the system temporary
    // folder.
    if (!Running)
      Dialogs.ShowError(Text(TEXT_ERROR), Text(int{qob::TXT_CANNOT_MAKE_VIEW_FOLDER},
                                               {qob::SystemTempFolder(), focused.Name.toStdString()}));
    return;
  }
  OpenUrl(QUrl::fromLocalFile(QDir(Files->DiskFolder()).filePath(focused.Name)));
}

// The chosen items, or when none are chosen, every row the list shows except Parent rows, named by
// their full path in the archive as in ViewFocused.
ArchiveSelection MainWindow::ChosenOrAll() const {
  ArchiveSelection chosen{Files->ArchivePath(), Files->ArchiveFolder(), Files->ChosenItems(),
                          DefaultPassword};
  if (!chosen.Items.empty()) return chosen;
  // Nothing chosen: everything the list shows.
  for (int row = 0; row < Files->Model().rowCount(); ++row) {
    const ListRow& r = Files->Model().RowAt(row);
    if (r.Parent) continue;
    qob::ListItem item = r.Item;
    item.Name = (chosen.FolderInside.isEmpty() ? r.Name : chosen.FolderInside + '\\' + r.Name).toStdString();
    chosen.Items.push_back(std::move(item));
  }
  return chosen;
}

// The archive's own disk folder is the destination, unless the use-default setting is on and the
// default folder is non-empty. After a plain extraction, the list is refreshed only if it is on a
// disk folder by then.
void MainWindow::RunExtraction(bool test) {
  if (!Files->InArchive()) return;
  // Extraction/UseDefFolder sends plain extraction to the default folder; else the
  // archive's own folder takes the files.
  QString destination = Files->DiskFolder();
  const std::string defaultFolder = Settings.ReadText(qob::SETTING_EXTRACTION_DEF_FOLDER);
  if (Settings.ReadNumber(qob::SETTING_EXTRACTION_USE_DEF_FOLDER) != 0 && !defaultFolder.empty())
    destination = QString::fromStdString(defaultFolder);
  Running = ExtractFromArchive(this, ChosenOrAll(), destination, test, [this, test](int) {
    if (!test && !Files->InArchive()) Files->Refresh();
  });
}

// With no names on a disk folder, the chosen items' names are used, or else the focused row unless
// it is a Parent row. Inside an archive, empty names mean nothing to add. The proposed name is the
// open archive itself when inside one. A cancelled dialog or a typed text that names nothing stops
// here.
void MainWindow::AddFiles(QStringList names) {
  if (names.isEmpty() && !Files->InArchive()) {
    for (const qob::ListItem& item : Files->ChosenItems()) names.append(QString::fromStdString(item.Name));
    const int row = Files->FocusedRow();
    if (names.isEmpty() && row >= 0 && !Files->Model().RowAt(row).Parent)
      names.append(QDir(Files->DiskFolder()).filePath(Files->Model().RowAt(row).Name));
  }
  if (names.isEmpty()) return;
  const bool singleFolder = names.size() == 1 && QFileInfo(names.front()).isDir();
  const QString proposed = Files->InArchive() ? Files->ArchivePath()
                                              : ProposedArchiveName(names, singleFolder, Files->DiskFolder());
  const std::optional<QString> typed = Dialogs.AskArchiveName(QDir::toNativeSeparators(proposed));
  if (!typed) return;
  const ArchiveTarget target = ArchiveTargetOf(*typed, Files->DiskFolder());
  if (target.Path.isEmpty()) return;
  AddJob job{target.Path, target.Qob, names, {}, DefaultPassword};
  // Files dropped on the open archive go into the folder the list shows.
  if (Files->InArchive() && target.Path == Files->ArchivePath()) job.FolderInside = Files->ArchiveFolder();
  // When the operation ends, an archive list is refreshed; on disk the folder is read again, given
  // the archive's file name.
  Running = AddToArchive(this, job, [this, archive = target.Path](int) {
    if (Files->InArchive())
      Files->Refresh();
    else
      Files->ReadFolder(Files->DiskFolder(), QFileInfo(archive).fileName());
  });
}

// The folder is created empty in a private temporary folder and added from there as a QOB job, and
// the temporary folder is removed when the operation ends. If the folder cannot be created, the
// temporary folder is removed, the error is shown and the list is refreshed.
void MainWindow::AddFolderToArchive(const QString& archive, const QString& folderInside,
                                    const QString& name) {
  // The new folder is made on disk, empty, and added from there.
  const QString temp = MakePrivateTempFolder();
  if (temp.isEmpty() || !QDir(temp).mkdir(name)) {
    QDir(temp).removeRecursively();
    Dialogs.ShowError(Text(TEXT_ERROR), Text(TEXT_CANNOT_CREATE_FOLDER, {name.toStdString()}));
    Files->Refresh();
    return;
  }
  AddJob job{archive, true, {QDir(temp).filePath(name)}, folderInside, DefaultPassword};
  Running = AddToArchive(this, job, [this, temp](int) {
    QDir(temp).removeRecursively();
    Files->Refresh();
  });
}

// Works only on a disk folder with a focused non-folder row, and only after the user confirms. The
// repair is not kept in Running. Its callback reads the folder again, given the repaired file's
// name.
void MainWindow::RepairFocused() {
  const int row = Files->FocusedRow();
  if (Files->InArchive() || row < 0 || Files->Model().RowAt(row).Item.IsFolder()) return;
  const QString archive = QDir(Files->DiskFolder()).filePath(Files->Model().RowAt(row).Name);
  if (!Dialogs.AskYesNo(Text(int{qob::TXT_REPAIR}), Text(int{qob::TXT_ASK_REPAIR}, {archive.toStdString()})))
    return;
  RepairArchive(this, archive, [this](const QString& repaired) {
    Files->ReadFolder(Files->DiskFolder(), QFileInfo(repaired).fileName());
  });
}

// Most items are new actions that copy the enabled state of the command's action and dispatch its
// id. New Folder appears in an archive only when its extension is qob or zip, and Sort by packed
// size only inside an archive. States are refreshed before the menu opens, so the shared checkable
// actions show the list's current style and sort key.
void MainWindow::ShowContextMenu(const QPoint& at) {
  QMenu menu(this);
  menu.addAction(Actions[CMD_SELECT_ALL]);
  menu.addSeparator();
  const auto add = [&menu, this](int id, int textId) {
    QAction* action = menu.addAction(Text(textId));
    action->setEnabled(Actions[id]->isEnabled());
    connect(action, &QAction::triggered, this, [this, id] { Dispatch(id); });
  };
  if (Files->InArchive()) {
    add(CMD_EXTRACT, TEXT_EXTRACT_FILES);
    add(CMD_EXTRACT_TO, 802);
    add(CMD_TEST, TEXT_TEST_FILES);
    add(CMD_VIEW, 804);
    add(CMD_DELETE, 805);
    add(CMD_COMMENT, 806);
    add(CMD_PROTECT, 807);
    add(CMD_LOCK, TEXT_LOCK_CONTEXT);
    add(CMD_SFX, 809);
    add(CMD_INFO, 810);
    const QString type = QFileInfo(Files->ArchivePath()).suffix().toLower();
    if (type == QStringLiteral("qob") || type == QStringLiteral("zip"))
      menu.addAction(Actions[CMD_NEW_FOLDER]);
  } else {
    add(CMD_ADD, 811);
    add(CMD_VIEW, 804);
    add(CMD_DELETE, 805);
    add(CMD_REPAIR, TEXT_REPAIR_CONTEXT);
    add(CMD_ESTIMATE, 813);
    menu.addAction(Actions[CMD_NEW_FOLDER]);
    menu.addSeparator();
    add(CMD_GROUP_EXTRACT, 815);
    add(CMD_GROUP_TEST, 816);
  }
  menu.addSeparator();
  QMenu* viewAs = menu.addMenu(Text(TEXT_VIEW_AS));
  viewAs->addAction(Actions[CMD_LIST_STYLE]);
  viewAs->addAction(Actions[CMD_DETAILS_STYLE]);
  QMenu* sortBy = menu.addMenu(Text(TEXT_SORT_BY));
  for (int id = CMD_SORT_NAME; id <= CMD_SORT_ORIGINAL; ++id)
    if (id != CMD_SORT_PACKED || Files->InArchive()) sortBy->addAction(Actions[id]);
  QMenu* drives = menu.addMenu(Text(TEXT_DRIVES));
  for (const QString& place : AddressBox::Places())
    connect(drives->addAction(place), &QAction::triggered, this, [this, place] { Files->ReadFolder(place); });
  add(CMD_PASSWORD, TEXT_ENTER_PASSWORD);
  add(CMD_ADD_FAVORITE, TEXT_ADD_TO_FAVORITES);
  UpdateCommandStates();
  menu.exec(at);
}

// The steps run in this order: the signal is emitted, the busy rule is applied, then the history
// range, the favorites range, the sort ids and last the switch. For example, 1003 opens the path
// kept on HistoryActions[3]. With four favorites, 1105 does nothing.
void MainWindow::Dispatch(int id) {
  emit CommandDispatched(id);
  if (Busy()) {
    // While an operation runs, the commands that would start another ask to stop it.
    if (AsksToStopWhileBusy(id) && Dialogs.AskYesNo(Text(TEXT_USER_BREAK), Text(TEXT_ABORT_QUESTION)) &&
        Program.RequestBreak)
      Program.RequestBreak();
    return;
  }
  if (id >= HISTORY_FIRST_ID && id < HISTORY_FIRST_ID + HISTORY_COUNT) {
    const QString path = HistoryActions[id - HISTORY_FIRST_ID]->data().toString();
    if (!path.isEmpty()) OpenPathListItem(path);
    return;
  }
  if (id >= FAVORITE_FIRST_ID && id < FAVORITE_FIRST_ID + FAVORITE_COUNT) {
    const QStringList favorites = PathList(Settings, PathList::Kind::Favorites).Entries();
    if (id - FAVORITE_FIRST_ID < favorites.size()) OpenPathListItem(favorites[id - FAVORITE_FIRST_ID]);
    return;
  }
  const int sortKey = SortKeyForCommand(id);
  if (sortKey >= 0) {
    Files->ChooseSortKey(sortKey);
    UpdateCommandStates();
    return;
  }
  switch (id) {
    case CMD_CHANGE_DRIVE: {
      QPoint at = QCursor::pos();
      // The chooser opens at the cursor when it is over the window, else 100 by 200 pixels from
      // the window's top-left corner.
      if (!frameGeometry().contains(at)) at = frameGeometry().topLeft() + QPoint(100, 200);
      if (const std::optional<QString> place = Dialogs.ChoosePlace(AddressBox::Places(), at))
        Files->ReadFolder(*place);
      return;
    }
    case CMD_BROWSE_FOLDER:
      if (const std::optional<QString> folder =
              Dialogs.ChooseFolder(Text(TEXT_SELECT_NEW_FOLDER), Files->DiskFolder()))
        Files->ReadFolder(*folder);
      return;
    case CMD_SELECT_ALL:
      Files->SelectAll();
      return;
    case CMD_SELECT_GROUP:
    case CMD_DESELECT_GROUP:
      AskMask(id == CMD_SELECT_GROUP);
      return;
    case CMD_INVERT_SELECTION:
      Files->InvertSelection();
      return;
    case CMD_EXIT:
      close();
      return;
    case CMD_NEW_FOLDER:
      Files->StartNewFolder();
      return;
    case CMD_VIEW:
    case CMD_VIEW_FOCUSED:
    case CMD_TB_VIEW:
    case CMD_TB_ARC_VIEW:
      ViewFocused(id);
      return;
    case CMD_DELETE:
    case CMD_TB_DELETE:
    case CMD_TB_ARC_DELETE:
    case CMD_DELETE_PERMANENTLY:
      // Holding Shift with the ordinary Delete command also deletes permanently.
      Files->DeleteChosen(id == CMD_DELETE_PERMANENTLY ||
                          QApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
      return;
    case CMD_CLEAR_HISTORY:
      PathList(Settings, PathList::Kind::History).Clear();
      RebuildHistoryMenu();
      return;
    case CMD_PASSWORD:
      // Cancelling keeps the old password. Accepting an empty one clears it, and the status bar
      // shows that none is set.
      if (const std::optional<QString> password = Dialogs.AskDefaultPassword()) {
        DefaultPassword = *password;
        Status->ShowPasswordSet(!DefaultPassword.isEmpty());
      }
      return;
    case CMD_ADD_FAVORITE:
      AddFavorite();
      return;
    case CMD_ORGANIZE_FAVORITES:
      OrganizeFavorites();
      return;
    case CMD_ADD:
    case CMD_TB_ADD:
      AddFiles({});
      return;
    case CMD_VIEW_LOG: {
      const QString log = QString::fromStdString(qob::LogWriter::DefaultPath());
      // A missing log file also has size 0, so it gets the same empty-log note.
      if (QFileInfo(log).size() <= 0)
        Dialogs.ShowNote(Text(TEXT_VIEW_LOG), Text(TEXT_LOG_EMPTY));
      else
        OpenUrl(QUrl::fromLocalFile(log));
      return;
    }
    case CMD_CLEAR_LOG:
      if (Dialogs.AskYesNo(Text(TEXT_CLEAR_LOG), Text(TEXT_CLEAR_LOG_QUESTION)))
        QFile::remove(QString::fromStdString(qob::LogWriter::DefaultPath()));
      return;
    case CMD_HELP_TOPICS:
    case CMD_HOME_PAGE: {
      // The manual's front page stands in for the home page: the program needs no network.
      const QUrl url = ManualUrl(HELP_CONTENTS);
      if (url.isValid())
        OpenUrl(url);
      else
        NotAvailable(id);
      return;
    }
    case CMD_ABOUT:
      Dialogs.ShowAbout();
      return;
    case CMD_EXTRACT:
    case CMD_TB_EXTRACT:
    case CMD_TEST:
    case CMD_TB_TEST:
      RunExtraction(id == CMD_TEST || id == CMD_TB_TEST);
      return;
    case CMD_REPAIR:
    case CMD_TB_REPAIR:
      RepairFocused();
      return;
    case CMD_UP:
    case CMD_TB_UP:
      Files->GoTo(QStringLiteral(".."));
      return;
    case CMD_OPEN_FOCUSED:
      Files->OpenFocused();
      return;
    case CMD_ROOT:
      // The root of an archive is "\\"; the root on disk is "/".
      Files->GoTo(Files->InArchive() ? QStringLiteral("\\") : QStringLiteral("/"));
      return;
    case CMD_LIST_STYLE:
    case CMD_DETAILS_STYLE:
      Files->SetDetailed(id == CMD_DETAILS_STYLE);
      UpdateCommandStates();
      return;
    case CMD_LARGE_BUTTONS:
    case CMD_BUTTON_TEXTS: {
      const qob::NumberSetting key =
          id == CMD_LARGE_BUTTONS ? qob::SETTING_TOOLBAR_LARGE_BUTTONS : qob::SETTING_TOOLBAR_BUTTONS_TEXT;
      // Any non-zero setting becomes 0, and 0 becomes 1.
      Settings.WriteNumber(key, Settings.ReadNumber(key) != 0 ? 0 : 1);
      UpdateToolBarLook();
      return;
    }
    default:
      // The commands whose dialogs or operations come with the command window.
      NotAvailable(id);
      return;
  }
}

}  // namespace ambrix
