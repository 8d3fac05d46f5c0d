// The main window's commands and busy rules, the hand-over of archives between
// instances, the window's placement and the command line of the window program.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <functional>
#include <future>
#include <set>

#include "core/file/temp_sweep.h"
#include "core/settings/settings_store.h"
#include "gui/app/archive_name.h"
#include "gui/app/command_table.h"
#include "gui/app/main_window.h"
#include "gui/app/single_instance.h"
#include "gui/app/start_up.h"
#include "gui/app/user_dialogs.h"
#include "gui/app/window_placement.h"
#include "gui/filelist/file_list.h"
#include "gui/widgets/status_parts.h"
#include "tests/support/archive_builder.h"

using namespace ambrix;

namespace {

// Answers every question from a script and keeps what was asked.
class ScriptedDialogs : public UserDialogs {
 public:
  // The reply every AskYesNo returns. It is false unless a test sets it, so by default each
  // confirmation is declined; the operation and busy tests set it to accept.
  bool Answer = false;
  // Holds the text of each yes/no question in the order asked, so a test can check both the exact
  // wording and how many times the window asked.
  QStringList Questions;
  // Notes and errors land in the same list, and ShowAbout adds the word "about". An empty list
  // therefore means no message of any kind was shown.
  QStringList Notes;
  bool AskYesNo(const QString&, const QString& text) override {
    Questions.append(text);
    return Answer;
  }
  void ShowNote(const QString&, const QString& text) override { Notes.append(text); }
  void ShowError(const QString&, const QString& text) override { Notes.append(text); }
  // The folder, mask and place choosers always return nothing, as though the user cancelled each
  // one.
  std::optional<QString> ChooseFolder(const QString&, const QString&) override { return std::nullopt; }
  std::optional<QString> AskMask(const QString&, const QStringList&) override { return std::nullopt; }
  std::optional<QString> ChoosePlace(const QStringList&, const QPoint&) override { return std::nullopt; }
  void ShowAbout() override { Notes.append(QStringLiteral("about")); }
  // The archive name typed: the proposal itself unless ArchiveName is given.
  std::optional<QString> ArchiveName;
  // Holds every proposal in the order asked, for archive names and favorites alike. The add test
  // counts entries to see that a drop proposed the open archive's own path again.
  QStringList Proposals;
  // Records the proposal before answering, so a cancel still leaves a trace of it. Setting
  // ArchiveName to an empty QString, rather than resetting it, gives an engaged but empty answer;
  // the add test uses that as its cancelled name.
  std::optional<QString> AskArchiveName(const QString& proposed) override {
    Proposals.append(proposed);
    return ArchiveName ? ArchiveName : proposed;
  }
  // Returned as the typed default password on each ask. The tests set it to "secret" to turn the
  // password on and clear it to turn the indicator off again.
  QString Password;
  std::optional<QString> AskDefaultPassword() override { return Password; }
  // Favorites take the proposed place unchanged and are logged in the same Proposals list as
  // archive names.
  std::optional<QString> AskFavorite(const QString& proposed) override {
    Proposals.append(proposed);
    return proposed;
  }
  // The organizer's answer made from the list it was shown; none: cancelled.
  std::function<std::optional<QStringList>(const QStringList&)> Organize;
  // With no Organize callback this reports a cancel (nullopt). With one, the callback sees the
  // list the window showed, and its result is the order the window receives.
  std::optional<QStringList> OrganizeFavorites(const QStringList& favorites, const QString&) override {
    return Organize ? Organize(favorites) : std::nullopt;
  }
};

// Waits up to ten seconds for the next ListingFinished. The spy is created here, after the caller
// has started the listing, so this only sees listings that finish later from the event loop, not
// inside the starting call.
bool WaitListed(FileList& list) {
  QSignalSpy finished(&list, &FileList::ListingFinished);
  return finished.wait(10000);
}

// Takes the name of every row, ".." included, and sorts the names so that comparisons do not
// depend on the model's row order.
QStringList ListedNames(FileList& list) {
  QStringList names;
  for (int row = 0; row < list.Model().rowCount(); ++row) names.append(list.Model().RowAt(row).Name);
  names.sort();
  return names;
}

// Creates the parent folders first, so that nested paths such as docs/deep/b.txt can be written in
// one call.
void Write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

}  // namespace

// Home outlives every test function, so each test's settings file and the redirected config, state
// and temporary folders share one scratch root.
class AppTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before all tests. Pointing XDG_CONFIG_HOME, XDG_STATE_HOME and TMPDIR into Home
  // means what the window stores or copies is expected to stay inside it.
  void initTestCase() {
    QVERIFY(Home.isValid());
    qputenv("XDG_CONFIG_HOME", Home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_STATE_HOME", Home.filePath(QStringLiteral("state")).toUtf8());
    // Copies viewed from archives go to the temporary folder: this test's own.
    QDir().mkpath(Home.filePath(QStringLiteral("tmp")));
    qputenv("TMPDIR", Home.filePath(QStringLiteral("tmp")).toUtf8());
  }

  // In the expected proposals, a single file has its last extension replaced ("Report.Final.txt"
  // becomes "Report.Final.qob"). A folder keeps its whole name plus ".qob" ("photos.2024.qob"). A
  // file without an extension comes out lowercased ("readme.qob"). Several items take the name of
  // the place ("Music"), and at "/" the name is "archive".
  void archiveNameIsProposedAndTyped() {
    struct Proposal {
      QStringList chosen;
      bool folder;
      QString where;
      QString proposed;
    };
    const Proposal proposals[] = {
        {{"/d/Report.Final.txt"}, false, "/d", "/d/Report.Final.qob"},
        {{"/d/README"}, false, "/d", "/d/readme.qob"},
        {{"/d/photos.2024"}, true, "/d", "/d/photos.2024.qob"},
        {{"/d/a", "/d/b"}, false, "/d/Music", "/d/Music/Music.qob"},
        {{"/a", "/b"}, false, "/", "/archive.qob"},
    };
    for (const Proposal& p : proposals)
      QCOMPARE(ProposedArchiveName(p.chosen, p.folder, p.where), p.proposed);
    // Typed names are resolved against "/d". Quotes are stripped and "sub/.." collapses. A missing
    // extension or a bare trailing dot gets ".qob". A ".zip" in any case keeps its spelling and
    // marks a target that is not QOB.
    struct Typed {
      QString text;
      QString path;
      bool qob;
    };
    const Typed typed[] = {
        {"backup", "/d/backup.qob", true},
        {"\"/d/with space.zip\"", "/d/with space.zip", false},
        {"sub/../set.ZIP", "/d/set.ZIP", false},
        {"trailing.", "/d/trailing.qob", true},
        {"/elsewhere/x.qob", "/elsewhere/x.qob", true},
    };
    for (const Typed& t : typed) {
      const ArchiveTarget target = ArchiveTargetOf(t.text, "/d");
      QCOMPARE(target.Path, t.path);
      QCOMPARE(target.Qob, t.qob);
    }
    // Input made only of spaces gives an empty Path.
    QVERIFY(ArchiveTargetOf("  ", "/d").Path.isEmpty());
  }

  // Walks through adding a folder by name on a worker, then opening the result, dropping a file
  // into it, making a folder inside it, cancelling an add, and adding with a default password.
  void addGoesThroughTheNameDialogOnAWorker() {
    QTemporaryDir folder;
    Write(folder.filePath("docs/a.txt"), "alpha");
    Write(folder.filePath("docs/deep/b.txt"), "beta");
    Write(folder.filePath("loose.txt"), "loose");
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("add.ini")).toStdString());
    ScriptedDialogs dialogs;
    MainWindow window(settings, dialogs);
    window.show();
    window.List().ReadFolder(folder.path());
    QVERIFY(WaitListed(window.List()));

    // The focused folder proposes its own name; the archive appears and is focused.
    window.List().FocusName(QStringLiteral("docs"));
    // The name is asked for inside Dispatch, so Proposals is already filled and the window is
    // already busy when Dispatch returns, while the packing goes on.
    window.Dispatch(CMD_ADD);
    QCOMPARE(dialogs.Proposals, QStringList{folder.filePath("docs.qob")});
    QVERIFY(window.Busy());
    // Gives an empty string while the list is still reading, so the wait below succeeds only once
    // a settled listing has focused the new archive's row.
    const auto focusedName = [&window] {
      const int row = window.List().FocusedRow();
      return row >= 0 && window.List().Idle() ? window.List().Model().RowAt(row).Name : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(focusedName(), QStringLiteral("docs.qob"), 20000);
    QVERIFY(!window.Busy());

    // The folder went in under its own name, not under the folders above it.
    window.List().OpenArchive(folder.filePath("docs.qob"));
    QVERIFY(WaitListed(window.List()));
    // The archive root shows only ".." and "docs". The stored paths therefore start at the chosen
    // folder, not at the temporary folder's path above it.
    QCOMPARE(ListedNames(window.List()), (QStringList{"..", "docs"}));
    window.List().GoTo(QStringLiteral("docs"));
    QVERIFY(WaitListed(window.List()));
    QCOMPARE(ListedNames(window.List()), (QStringList{"..", "a.txt", "deep"}));

    // Files dropped on the open archive go into the folder it shows.
    window.DropFiles({folder.filePath("loose.txt")});
    // The drop proposes the open archive's own path again, so Proposals now holds that path twice.
    QCOMPARE(dialogs.Proposals, QStringList(2, folder.filePath("docs.qob")));
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(window.List().Idle() && ListedNames(window.List()).contains("loose.txt"), 10000);
    // The expected description's 14 bytes are alpha (5) + beta (4) + loose (5): the two files
    // packed first plus the dropped one.
    QCOMPARE(window.List().ArchiveFolder(), QStringLiteral("docs"));
    // The address box shows the archive's line, not a path.
    QCOMPARE(window.List().ArchiveDescription(),
             QStringLiteral("docs.qob/docs - QOB archive, unpacked size 14 bytes"));

    // A new folder in the archive is an empty folder added where the list is.
    window.List().StartNewFolder();
    // The rename editor is a line edit inside the details view. Pressing Return commits the name
    // "fresh", which adds an empty folder where the list is.
    auto* editor = window.List().DetailsView()->findChild<QLineEdit*>();
    QVERIFY(editor != nullptr);
    editor->setText(QStringLiteral("fresh"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy() && ListedNames(window.List()).contains("fresh"), 20000);
    window.List().GoTo(QStringLiteral("fresh"));
    QVERIFY(WaitListed(window.List()));
    // Folders inside the archive are joined with a backslash, so the nested folder reads
    // "docs\fresh".
    QCOMPARE(window.List().ArchiveFolder(), QStringLiteral("docs\\fresh"));
    QCOMPARE(ListedNames(window.List()), QStringList{".."});
    window.Dispatch(CMD_UP);
    QVERIFY(WaitListed(window.List()));

    // A cancelled name adds nothing.
    window.Dispatch(CMD_UP);
    QVERIFY(WaitListed(window.List()));
    // Three steps up in all: from "fresh" to docs, from docs to the archive root, then out to the
    // disk folder holding the archive, where loose.txt can be focused.
    window.Dispatch(CMD_UP);
    QVERIFY(WaitListed(window.List()));
    // An empty QString is an engaged answer with no text. The test expects nothing to be added and
    // the window not to turn busy.
    dialogs.ArchiveName = QString();
    window.List().FocusName(QStringLiteral("loose.txt"));
    window.Dispatch(CMD_ADD);
    QVERIFY(!window.Busy());
    QVERIFY(!QFileInfo::exists(folder.filePath("loose.qob")));

    // A default password lights the status bar's indicator and enciphers what is added.
    auto* status = window.findChild<StatusParts*>();
    QVERIFY(status != nullptr && !status->PasswordShownSet());
    dialogs.Password = QStringLiteral("secret");
    window.Dispatch(CMD_PASSWORD);
    QVERIFY(status->PasswordShownSet());
    // The typed name "secret" gains ".qob" under the name rules checked above, giving secret.qob.
    dialogs.ArchiveName = QStringLiteral("secret");
    window.Dispatch(CMD_ADD);
    QTRY_COMPARE_WITH_TIMEOUT(focusedName(), QStringLiteral("secret.qob"), 20000);
    window.List().OpenArchive(folder.filePath("secret.qob"));
    QVERIFY(WaitListed(window.List()));
    // FindName gives a negative row when the name is absent, which is why the check comes before
    // RowAt.
    const int loose = window.List().Model().FindName(QStringLiteral("loose.txt"));
    QVERIFY(loose >= 0);
    QVERIFY(window.List().Model().RowAt(loose).Item.Flags & qob::ITEM_ENCRYPTED);
    // Clearing Password makes the next ask return an empty string, which the test expects to
    // switch the indicator off.
    dialogs.Password.clear();
    window.Dispatch(CMD_PASSWORD);
    QVERIFY(!status->PasswordShownSet());
  }

  // A ZIP archive takes dropped files into the folder the list shows, as a QOB archive
  // does above.
  void filesDroppedOnAZipGoIntoTheFolderShown() {
    QTemporaryDir folder;
    Write(folder.filePath("docs/a.txt"), "alpha");
    Write(folder.filePath("loose.txt"), "loose");
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("zipdrop.ini")).toStdString());
    ScriptedDialogs dialogs;
    MainWindow window(settings, dialogs);
    window.show();
    window.List().ReadFolder(folder.path());
    QVERIFY(WaitListed(window.List()));
    window.List().FocusName(QStringLiteral("docs"));
    // The typed ".zip" keeps the extension, so this add makes a ZIP archive rather than a QOB one.
    dialogs.ArchiveName = QStringLiteral("docs.zip");
    window.Dispatch(CMD_ADD);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy() && window.List().Idle(), 20000);
    window.List().OpenArchive(folder.filePath("docs.zip"));
    QVERIFY(WaitListed(window.List()));
    window.List().GoTo(QStringLiteral("docs"));
    QVERIFY(WaitListed(window.List()));

    // With the override reset, the drop's name dialog takes the proposal unchanged, which is the
    // open ZIP's own path.
    dialogs.ArchiveName.reset();
    window.DropFiles({folder.filePath("loose.txt")});
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ListedNames(window.List()), (QStringList{"..", "a.txt", "loose.txt"}), 10000);
    QCOMPARE(window.List().ArchiveFolder(), QStringLiteral("docs"));
    // From docs, one step up reaches the ZIP's root. Seeing only "docs" there shows that loose.txt
    // went into the folder that was shown, not into the root.
    window.Dispatch(CMD_UP);
    QVERIFY(WaitListed(window.List()));
    QCOMPARE(ListedNames(window.List()), (QStringList{"..", "docs"}));
  }

  void viewingFromAnArchiveOpensAPrivateCopy() {
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("view.qob"));
    qob::test::BuildArchive(archive.toStdString(), {{.Name = "docs\\note.txt", .Data = "read me"}});
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("view.ini")).toStdString());
    ScriptedDialogs dialogs;
    MainWindow window(settings, dialogs);
    QList<QUrl> opened;
    // Of the three service members, only the third is given: a URL opener that records the URL and
    // reports success instead of launching anything.
    window.SetServices({{}, {}, [&opened](const QUrl& url) {
                          opened.append(url);
                          return true;
                        }});
    window.show();
    window.List().OpenArchive(archive);
    QVERIFY(WaitListed(window.List()));
    window.List().GoTo(QStringLiteral("docs"));
    QVERIFY(WaitListed(window.List()));
    window.List().FocusName(QStringLiteral("note.txt"));
    window.Dispatch(CMD_VIEW_FOCUSED);
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 20000);
    const QString copy = opened.front().toLocalFile();
    // In a folder of the temporary area that the sweep knows, and never the archive's.
    const QString temp = QString::fromStdString(qob::SystemTempFolder());
    // A prefix check, so any folder whose name starts with QobDir in the temporary area passes.
    // The copy must also keep the member's own file name and contents.
    QVERIFY2(QFileInfo(copy).absolutePath().startsWith(temp + QStringLiteral("/QobDir")), qPrintable(copy));
    QCOMPARE(QFileInfo(copy).fileName(), QStringLiteral("note.txt"));
    QFile file(copy);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("read me"));
    // Removes the copy's folder afterwards, since nothing else in this test removes it.
    QDir(QFileInfo(copy).absolutePath()).removeRecursively();
  }

  void favoritesAreAddedOrganizedAndKept() {
    QTemporaryDir first;
    QTemporaryDir second;
    const QString one = QDir(first.path()).absolutePath();
    const QString two = QDir(second.path()).absolutePath();
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("favorites.ini")).toStdString());
    ScriptedDialogs dialogs;
    {
      // The first window lives in an inner scope, so it is destroyed before `again` is built. The
      // new window can see the reordered favorites only through the settings file.
      MainWindow window(settings, dialogs);
      for (const QString& place : {one, two}) {
        window.List().ReadFolder(place);
        QVERIFY(WaitListed(window.List()));
        window.Dispatch(CMD_ADD_FAVORITE);
      }
      QCOMPARE(dialogs.Proposals, (QStringList{one, two}));
      QStringList shown;
      // Reverses the two-item list by returning the last entry and then the first.
      dialogs.Organize = [&shown](const QStringList& list) {
        shown = list;
        return QStringList{list.back(), list.front()};
      };
      window.Dispatch(CMD_ORGANIZE_FAVORITES);
      QCOMPARE(shown, (QStringList{one, two}));
    }
    // A new window reads them in the new order: the first favorite is the second folder.
    MainWindow again(settings, dialogs);
    again.List().ReadFolder(one);
    QVERIFY(WaitListed(again.List()));
    // FAVORITE_FIRST_ID is the command of the first favorite. After the reversal it opens the
    // second folder, even though the list starts in the first.
    again.Dispatch(FAVORITE_FIRST_ID);
    QVERIFY(WaitListed(again.List()));
    QCOMPARE(again.List().DiskFolder(), two);
    // A cancelled organizer changes nothing.
    dialogs.Organize = {};
    again.Dispatch(CMD_ORGANIZE_FAVORITES);
    again.Dispatch(FAVORITE_FIRST_ID + 1);
    QVERIFY(WaitListed(again.List()));
    QCOMPARE(again.List().DiskFolder(), one);
  }

  void keysNeverCollideWithinAMode() {
    // Alt+A, Alt+E, Alt+T and Alt+S each serve a folder command and an archive command:
    // only one of them may be enabled at a time, or the key would do nothing.
    for (const CommandMode mode : {CommandMode::Folder, CommandMode::Archive}) {
      std::set<int> keys;
      for (const CommandRow& row : CommandTable()) {
        // Rows without a key, or bound to the other mode, are skipped. Rows of mode Any are
        // counted in both modes.
        if (row.Key == 0 || (row.Mode != CommandMode::Any && row.Mode != mode)) continue;
        QVERIFY2(keys.insert(row.Key).second,
                 qPrintable(QStringLiteral("key of command %1 used twice").arg(row.Id)));
      }
    }
    std::set<int> ids;
    // Command ids must also be unique across the whole table, whatever their mode.
    for (const CommandRow& row : CommandTable()) QVERIFY(ids.insert(row.Id).second);
  }

  void everyActionReachesTheDispatch() {
    QTemporaryDir folder;
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("dispatch.ini")).toStdString());
    ScriptedDialogs dialogs;
    MainWindow window(settings, dialogs);
    QList<QUrl> opened;
    window.SetServices({{}, {}, [&opened](const QUrl& url) {
                          opened.append(url);
                          return true;
                        }});
    window.List().ReadFolder(folder.path());
    QVERIFY(WaitListed(window.List()));
    QList<int> dispatched;
    // Records each id that MainWindow reports through CommandDispatched, so every trigger can be
    // matched to exactly one dispatch.
    connect(&window, &MainWindow::CommandDispatched, this, [&dispatched](int id) { dispatched.append(id); });
    for (const CommandRow& row : CommandTable()) {
      QAction* action = window.Action(row.Id);
      QVERIFY2(action != nullptr, qPrintable(QString::number(row.Id)));
      dispatched.clear();
      // Forced on, because the mode rules would disable the archive-only commands while a disk
      // folder is listed.
      action->setEnabled(true);
      // Triggering runs the real command as well, so the manual and About entries leave traces
      // that are checked after the loop.
      action->trigger();
      QCOMPARE(dispatched, QList<int>{row.Id});
    }
    // The manual opens in the browser at its front page.
    QVERIFY(std::any_of(opened.begin(), opened.end(),
                        [](const QUrl& url) { return url.fileName() == QStringLiteral("index.html"); }));
    QVERIFY(dialogs.Notes.contains(QStringLiteral("about")));
  }

  void commandsWithoutTheirDialogSayTheyAreNotThereYet() {
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("notes.ini")).toStdString());
    ScriptedDialogs dialogs;
    MainWindow window(settings, dialogs);
    window.Dispatch(CMD_SETTINGS);
    // The exact wording of the "not available yet" note, with the command's name after the colon.
    QCOMPARE(dialogs.Notes, QStringList{"This is not available yet: Settings"});
  }

  void commandsFollowTheListsMode() {
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("a.qob"));
    qob::test::BuildArchive(archive.toStdString(), {{.Name = "x.txt", .Data = "x"}});
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("modes.ini")).toStdString());
    ScriptedDialogs dialogs;
    MainWindow window(settings, dialogs);
    window.List().ReadFolder(folder.path());
    QVERIFY(WaitListed(window.List()));
    // A toolbar command counts as shown only when it is both visible and enabled.
    const auto shown = [&window](int id) {
      return window.Action(id)->isVisible() && window.Action(id)->isEnabled();
    };
    QVERIFY(shown(CMD_TB_ADD) && !shown(CMD_TB_EXTRACT) && !shown(CMD_TB_UP));
    QVERIFY(window.Action(CMD_ADD)->isEnabled() && !window.Action(CMD_EXTRACT)->isEnabled());
    // Two rounds check that leaving the archive and opening it again brings back the same state,
    // not only the first switch.
    for (int round = 0; round < 2; ++round) {
      window.List().OpenArchive(archive);
      QVERIFY(WaitListed(window.List()));
      QVERIFY(!shown(CMD_TB_ADD) && shown(CMD_TB_EXTRACT) && shown(CMD_TB_TEST) && shown(CMD_TB_UP));
      QVERIFY(!window.Action(CMD_ADD)->isEnabled() && window.Action(CMD_EXTRACT)->isEnabled());
      window.Dispatch(CMD_TB_UP);
      QVERIFY(WaitListed(window.List()));
      QVERIFY(shown(CMD_TB_ADD) && !shown(CMD_TB_EXTRACT));
    }
    // The archive opened went to the history.
    QCOMPARE(settings.ReadText(qob::SECTION_ARC_HISTORY, "0"), archive.toStdString());
  }

  void extractAndDeleteRunAsOperations() {
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("work.qob"));
    qob::test::BuildArchive(archive.toStdString(),
                            {{.Name = "docs\\a.txt", .Data = "alpha"}, {.Name = "docs\\b.txt", .Data = "beta"}});
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("operations.ini")).toStdString());
    ScriptedDialogs dialogs;
    // Accepting every question lets the delete confirmation below go through.
    dialogs.Answer = true;
    MainWindow window(settings, dialogs);
    window.List().OpenArchive(archive);
    QVERIFY(WaitListed(window.List()));
    window.List().GoTo(QStringLiteral("docs"));
    QVERIFY(WaitListed(window.List()));

    // Nothing chosen: what the folder shows goes to the archive's folder, without "docs".
    window.Dispatch(CMD_EXTRACT);
    // Waits first for the file, then for the window to stop being busy. Both files land straight
    // in the archive's folder, without the "docs" level.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.filePath(QStringLiteral("b.txt"))), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 10000);
    QVERIFY(QFileInfo::exists(folder.filePath(QStringLiteral("a.txt"))));

    window.List().FocusName(QStringLiteral("a.txt"));
    window.Dispatch(CMD_DELETE);
    // The expected question names the focused item in quotes and ends without a question mark.
    QCOMPARE(dialogs.Questions.back(), QStringLiteral("Are you sure you want to delete 'a.txt'"));
    QSignalSpy listed(&window.List(), &FileList::ListingFinished);
    QVERIFY(listed.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 10000);
    QStringList names;
    // Unlike ListedNames, these names are not sorted, so the expected list also fixes ".." as the
    // first row.
    for (int row = 0; row < window.List().Model().rowCount(); ++row) names.append(window.List().Model().RowAt(row).Name);
    QCOMPARE(names, (QStringList{"..", "b.txt"}));
  }

  void busyWindowOnlyAsksToStop() {
    QTemporaryDir folder;
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("busy.ini")).toStdString());
    ScriptedDialogs dialogs;
    dialogs.Answer = true;
    MainWindow window(settings, dialogs);
    bool running = true;
    int breaks = 0;
    // The first service reports whether an operation runs and the second asks it to break. With
    // running true, the window counts as busy without any real operation.
    window.SetServices({[&running] { return running; }, [&breaks] { ++breaks; }, {}});
    window.List().ReadFolder(folder.path());
    QVERIFY(WaitListed(window.List()));

    window.Dispatch(CMD_ADD);
    window.Dispatch(CMD_TB_UP);
    // Both commands fall in the ranges that ask to abort. With Answer true, each yes calls the
    // break service once: two questions and two breaks.
    QCOMPARE(dialogs.Questions, (QStringList{"Do you wish to abort the current operation",
                                             "Do you wish to abort the current operation"}));
    QCOMPARE(breaks, 2);
    QVERIFY(dialogs.Notes.isEmpty());  // the add command itself did not run
    // Outside the asking ranges a command is only ignored.
    const bool detailed = window.List().Detailed();
    // Switches to the style the list is not in, so any change would show as Detailed() flipping.
    window.Dispatch(detailed ? CMD_LIST_STYLE : CMD_DETAILS_STYLE);
    window.Dispatch(CMD_UP);
    QCOMPARE(dialogs.Questions.size(), 2);
    QCOMPARE(window.List().Detailed(), detailed);
    QCOMPARE(window.List().DiskFolder(), QDir(folder.path()).absolutePath());
    // Closing while busy asks the operation to stop and keeps the window.
    window.show();
    // While busy, close is refused and counts as one more request to break, which makes three.
    QVERIFY(!window.close());
    QCOMPARE(breaks, 3);
    // A handed-over archive is refused while busy.
    QVERIFY(!window.TakeArchive(folder.filePath(QStringLiteral("x.qob"))));
    // Once nothing runs, close succeeds, and the folder last shown is expected in the settings
    // afterwards.
    running = false;
    QVERIFY(window.close());
    QCOMPARE(settings.ReadText(qob::SETTING_GENERAL_LAST_FOLDER),
             QDir(folder.path()).absolutePath().toStdString());
  }

  void archiveIsHandedToTheRunningInstance() {
    // The process id in the name keeps concurrent test processes from sharing one socket.
    const QString name = QStringLiteral("ambrix-test-%1").arg(QCoreApplication::applicationPid());
    bool busy = false;
    QStringList received;
    // The callback's result becomes the reply the client sees. While busy is true it refuses and
    // records nothing.
    InstanceServer server([&](const QString& path) {
      if (busy) return false;
      received.append(path);
      return true;
    });
    QVERIFY(server.Listen(name));
    QVERIFY(OtherInstanceRunning(name));
    // Runs the blocking client on another thread while QTest::qWait keeps this thread's event loop
    // turning. The server lives on this thread and can only answer while that loop runs.
    const auto handOver = [&name](const QString& path) {
      auto result =
          std::async(std::launch::async, [name, path] { return HandArchiveToOtherInstance(name, path); });
      while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
      return result.get();
    };
    // A path with non-ASCII letters is expected to arrive unchanged.
    QCOMPARE(handOver(QStringLiteral("/data/één.qob")), HandOver::Taken);
    busy = true;
    QCOMPARE(handOver(QStringLiteral("/data/second.qob")), HandOver::Refused);
    QCOMPARE(received, QStringList{"/data/één.qob"});

    // A client that does not know the check values is refused.
    auto stray = std::async(std::launch::async, [name] {
      QLocalSocket socket;
      socket.connectToServer(name);
      if (!socket.waitForConnected(3000)) return QByteArray("no connection");
      socket.write("AMBRIX-REUSE 1 2\n/data/x.qob\n");
      socket.waitForBytesWritten(3000);
      while (!socket.canReadLine() && socket.waitForReadyRead(3000)) {
      }
      return socket.readLine().trimmed();
    });
    busy = false;
    while (stray.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) QTest::qWait(10);
    QCOMPARE(stray.get(), QByteArray("0"));
    QCOMPARE(received.size(), 1);

    // A name with no server behind it gives NoInstance.
    QCOMPARE(HandArchiveToOtherInstance(name + QStringLiteral("-none"), QStringLiteral("/a.qob"), 500),
             HandOver::NoInstance);
    const QString temp = QString::fromStdString(qob::SystemTempFolder());
    // MayHandOver refuses an archive inside a QobDir folder of the temporary area but allows a
    // QobDir folder under home, so the check depends on the location, not only the folder name.
    QVERIFY(!MayHandOver(temp + QStringLiteral("/QobDir12/inner.qob")));
    QVERIFY(MayHandOver(QDir::homePath() + QStringLiteral("/QobDir/inner.qob")));
  }

  void placementRecordKeepsTheFrame() {
    const Placement maximised{ShowState::Maximised, QRect(40, 30, 800, 600)};
    const auto record = EncodePlacement(maximised);
    // The record is 44 bytes long, and its first byte holds that same length.
    QCOMPARE(record.size(), std::size_t(44));
    QCOMPARE(record[0], std::uint8_t(44));
    const std::optional<Placement> back = DecodePlacement(record);
    QVERIFY(back.has_value());
    QCOMPARE(back->Normal, maximised.Normal);
    QCOMPARE(back->State, ShowState::Maximised);
    // A record cut to 40 bytes fails to decode, and so does one whose normal rectangle is empty.
    QVERIFY(!DecodePlacement(std::span(record).first(40)).has_value());
    QVERIFY(!DecodePlacement(EncodePlacement({ShowState::Normal, QRect(0, 0, 0, 0)})).has_value());
  }

  void placementIsRestored() {
    const qob::SettingsStore settings(Home.filePath(QStringLiteral("placement.ini")).toStdString());
    QWidget first;
    first.setGeometry(120, 90, 640, 480);
    SavePlacement(first, settings);
    // A window stored minimised comes back normal, at its place.
    std::vector<std::uint8_t> minimised(44);
    const auto stored = EncodePlacement({ShowState::Minimised, first.geometry()});
    std::copy(stored.begin(), stored.end(), minimised.begin());
    settings.WriteRecord(qob::SETTING_MAIN_WINDOW_PLACEMENT, minimised);
    QWidget second;
    // With the last argument false, the stored place is used in full, but the minimised state
    // comes back as normal.
    RestorePlacement(second, settings, false);
    QVERIFY(!second.isMinimized());
    QCOMPARE(second.geometry(), first.geometry());
    // Beside another instance only the size is taken.
    QWidget third;
    third.move(5, 5);
    // With the last argument true, only the stored size (640 by 480) is expected to be applied.
    RestorePlacement(third, settings, true);
    QCOMPARE(third.size(), QSize(640, 480));
  }

  void commandLineNamesAFolderAnArchiveOrACommand() {
    QTemporaryDir folder;
    const QString archive = folder.filePath(QStringLiteral("a.qob"));
    // The second argument stands in for the environment variable's value. nullopt means it is
    // unset.
    StartRequest request = ReadCommandLine({folder.path().toStdString()}, std::nullopt);
    QCOMPARE(request.Folder, QDir(folder.path()).absolutePath());
    QVERIFY(request.Archive.isEmpty());
    request = ReadCommandLine({archive.toStdString()}, std::nullopt);
    QCOMPARE(request.Archive, archive);
    // The environment variable adds to the line, as for the console archiver.
    request = ReadCommandLine({"x", archive.toStdString()}, std::string("-y"));
    QCOMPARE(request.Command, QStringLiteral("X"));
    // An unknown switch gives a nonzero exit code and at least one error message.
    request = ReadCommandLine({"-qqq"}, std::nullopt);
    QVERIFY(request.ExitCode != 0);
    QVERIFY(!request.Errors.empty());
  }

 private:
  // Scratch root for every test, removed when the test object is destroyed.
  QTemporaryDir Home;
};

// QTEST_MAIN creates the application object and runs each private slot of AppTest in declaration
// order.
QTEST_MAIN(AppTest)
#include "test_app.moc"
