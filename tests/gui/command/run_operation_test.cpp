// Operations run through the command window on a worker: progress, Cancel, prompts
// answered in the window and diagnostics, with real archives in a temporary folder.

#include "gui/command/run_operation.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/operation/exit_code.h"
#include "formats/shell/archive_shell.h"
#include "gui/command/command_window.h"
#include "gui/command/diagnostic_list.h"
#include "gui/command/operation_runner.h"
#include "gui/command/program_services.h"
#include "tests/gui/command/gui_test_main.h"

using namespace ambrix;

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Bytes that do not pack, so that adding them takes many buffers.
QByteArray Noise(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  // Seeded with the size, so the same size gives the same bytes on every run and a failure can be
  // repeated.
  QRandomGenerator generator(size);
  for (char& byte : bytes) byte = static_cast<char>(generator.generate() & 0xFF);
  return bytes;
}

// The diagnostic list's rows, for the message of a failed check.
QByteArray Diagnostics() {
  // Joins the list's rows one per line, or gives nothing when no list exists.
  QString rows;
  if (DiagnosticList* list = DiagnosticList::Existing())
    for (int row = 0; row < list->Rows(); ++row) rows += list->RowText(row) + "\n";
  return rows.toUtf8();
}

qob::AddRequest AddOf(const QString& archive, const QStringList& files) {
  qob::AddRequest request;
  request.Archive = archive.toStdString();
  for (const QString& file : files) request.Items.push_back(qob::ItemNamed(file.toStdString()));
  return request;
}

}  // namespace

class RunOperationTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir Home;
  std::unique_ptr<qob::SettingsStore> Settings;
  std::unique_ptr<QWidget> Main;

  QString Path(const QString& name) const { return Home.filePath(name); }

  // Runs job to its end and returns its exit code; the window it ran in is left for
  // the caller to look at when look keeps it open.
  int Run(std::function<int(qob::ArchiveShell&)> job, OperationLook look = {},
          std::function<void(OperationRunner&)> watch = {}) {
    // The end callback sets the code on the GUI thread. qWaitFor keeps the event loop running so
    // that the callback and the window updates can happen.
    std::optional<int> code;
    OperationRunner* runner = RunOperation(
        Main.get(), "test",
        [job = std::move(job)](qob::ArchiveShell& shell, OperationRunner&) { return job(shell); },
        [&](int exitCode) { code = exitCode; }, look);
    // watch runs right after RunOperation returns, when the operation may already be under way.
    // This lets a test catch the window or connect to the runner early.
    if (watch) watch(*runner);
    // A result of -1 means the operation did not end within 60 s.
    if (!QTest::qWaitFor([&] { return code.has_value(); }, 60000)) return -1;
    return *code;
  }

 private slots:
  void initTestCase() {
    QVERIFY(Home.isValid());
    Settings = std::make_unique<qob::SettingsStore>(Path("ambrix.ini").toStdString());
    UseProgramSettings(*Settings);
    UseLogPath(std::nullopt);
    Main = std::make_unique<QWidget>();
    Main->show();
  }

  // Makes an archive of the given files (name, bytes) under src/ and returns its path.
  QString MakeArchive(const QString& name, const QList<QPair<QString, QByteArray>>& files) {
    QDir().mkpath(Path("src"));
    QStringList paths;
    for (const auto& [file, bytes] : files) {
      Write(Path("src/" + file), bytes);
      paths << Path("src/" + file);
    }
    const QString archive = Path(name);
    // Removed first so that AddFiles builds a new archive instead of adding to one left by an
    // earlier data row.
    QFile::remove(archive);
    const int code = Run([&](qob::ArchiveShell& shell) { return shell.AddFiles(AddOf(archive, paths)); });
    // An empty path means the add failed, and callers check for it before going on.
    return code == qob::EXIT_SUCCESS_CODE ? archive : QString();
  }

  qob::ExtractRequest ExtractOf(const QString& archive, const QString& destination) {
    QDir().mkpath(destination);
    qob::ExtractRequest request;
    request.Archive = archive.toStdString();
    request.DestinationFolder = destination.toStdString();
    // The "*" item selects every entry of the archive.
    request.Items.push_back(qob::ItemNamed("*"));
    return request;
  }

  void AddAndExtractDrawProgressAndEndUnbusy() {
    QDir().mkpath(Path("src"));
    const QByteArray noise = Noise(300000);
    Write(Path("src/one.bin"), noise);
    Write(Path("src/two.txt"), QByteArray(200000, 'x'));
    const QString archive = Path("progress.qob");

    QPointer<CommandWindow> window;
    bool busyWhileRunning = false;
    const int added = Run(
        [&](qob::ArchiveShell& shell) {
          // Read on the worker while the job runs, to show that the program counts as busy during
          // the operation.
          busyWhileRunning = OperationRunning();
          return shell.AddFiles(AddOf(archive, {Path("src/one.bin"), Path("src/two.txt")}));
        },
        {CommandWindowKind::Add, true},
        [&](OperationRunner&) { window = Main->findChild<CommandWindow*>(); });
    QCOMPARE(added, int(qob::EXIT_SUCCESS_CODE));
    QVERIFY(busyWhileRunning);
    QVERIFY(!OperationRunning());
    QVERIFY(window);
    // The last sample reaches the window before its end is drawn.
    QCOMPARE(window->OverallPercent(), 100);
    QCOMPARE(window->FileText(), QString("two.txt"));
    QVERIFY(window->windowTitle().contains("progress.qob"));
    QVERIFY(window->isVisible());
    // After the end the same button closes the window, and the QPointer turns null once the window
    // is deleted.
    window->findChild<QPushButton*>("cancelButton")->click();  // now Close
    QTRY_VERIFY(!window);

    const int extracted =
        Run([&](qob::ArchiveShell& shell) { return shell.ExtractFiles(ExtractOf(archive, Path("out"))); },
            {CommandWindowKind::Extract, true},
            [&](OperationRunner&) { window = Main->findChild<CommandWindow*>(); });
    // On failure the message shows the diagnostic list's rows.
    QVERIFY2(extracted == qob::EXIT_SUCCESS_CODE, Diagnostics().constData());
    QCOMPARE(ReadAll(Path("out/one.bin")), noise);
    QCOMPARE(window->OverallPercent(), 100);
    QCOMPARE(window->ActionText().isEmpty(), false);
    window->close();
    QTRY_VERIFY(!window);
  }

  void CancelMidwayKeepsTheOldArchive() {
    const QString archive = MakeArchive("old.qob", {{"small.txt", "first contents"}});
    QVERIFY(!archive.isEmpty());
    const QByteArray before = ReadAll(archive);
    const QStringList entriesBefore = QDir(Home.path()).entryList(QDir::Files);
    QStringList big;
    // Three noise files of 2,000,000 bytes each keep the worker busy long enough for Cancel to
    // land while it is still adding.
    for (const QString name : {"big1.bin", "big2.bin", "big3.bin"}) {
      Write(Path("src/" + name), Noise(2000000));
      big << Path("src/" + name);
    }

    // Cancel is clicked in the window while the worker stands at the first file: the
    // worker waits until the click was handled, so the stop comes mid-way for sure.
    bool clicked = false;
    const int code =
        Run([&](qob::ArchiveShell& shell) { return shell.AddFiles(AddOf(archive, big)); },
            {CommandWindowKind::Add},
            [&](OperationRunner& runner) {
              // DirectConnection runs the slot on the thread that emits fileActionShown. The
              // blocking invoke then holds that thread until the GUI thread has clicked Cancel.
              // Calls with an empty name and every call after the first are skipped.
              QObject::connect(
                  &runner.Ui(), &WindowUi::fileActionShown, &runner.Ui(),
                  [&](const QString&, const QString& name) {
                    if (clicked || name.isEmpty()) return;
                    clicked = true;
                    QMetaObject::invokeMethod(
                        Main.get(),
                        [&] {
                          Main->findChild<CommandWindow*>()->findChild<QPushButton*>("cancelButton")->click();
                        },
                        Qt::BlockingQueuedConnection);
                  },
                  Qt::DirectConnection);
            });
    QVERIFY(clicked);
    // EXIT_USER_BREAK is the stop's exit code; the old archive must still match its earlier bytes
    // exactly.
    QCOMPARE(code, int(qob::EXIT_USER_BREAK));
    QCOMPARE(ReadAll(archive), before);
    QCOMPARE(QDir(Home.path()).entryList(QDir::Files), entriesBefore);  // no work file left
    // The window closed itself once the operation had stopped.
    QTRY_VERIFY(!Main->findChild<CommandWindow*>());
  }

  void OverwriteQuestionIsAnsweredInTheWindow_data() {
    QTest::addColumn<QMessageBox::StandardButton>("button");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    // Each row gives the button clicked on every question, how many questions that takes, and the
    // expected contents of a.txt and b.txt. The "to all" answers end the asking after one
    // question.
    QTest::newRow("yes to all") << QMessageBox::YesToAll << 1 << QByteArray("archived a")
                                << QByteArray("archived b");
    QTest::newRow("no to all") << QMessageBox::NoToAll << 1 << QByteArray("disk a") << QByteArray("disk b");
    QTest::newRow("yes, then yes") << QMessageBox::Yes << 2 << QByteArray("archived a")
                                   << QByteArray("archived b");
    QTest::newRow("no, then no") << QMessageBox::No << 2 << QByteArray("disk a") << QByteArray("disk b");
    // Cancel stops the operation before the second file is asked about.
    QTest::newRow("cancel") << QMessageBox::Cancel << 1 << QByteArray("disk a") << QByteArray("disk b");
  }

  void OverwriteQuestionIsAnsweredInTheWindow() {
    QFETCH(QMessageBox::StandardButton, button);
    QFETCH(int, questions);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    const QString archive = MakeArchive("prompt.qob", {{"a.txt", "archived a"}, {"b.txt", "archived b"}});
    QVERIFY(!archive.isEmpty());
    const QString out = Path("prompted");
    // Emptied and refilled for each data row, so every row starts with the disk versions of both
    // files.
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    Write(out + "/a.txt", "disk a");
    Write(out + "/b.txt", "disk b");

    int asked = 0;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      // Polled every 5 ms. Only the overwrite question is answered, and the count of answers is
      // checked against the row's.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || box->objectName() != "overwriteDialog") return;
      // The dialog stands over the command window, which keeps running meanwhile.
      QVERIFY(qobject_cast<CommandWindow*>(box->parentWidget()));
      ++asked;
      // With Cancel the run ends before a second question, so both disk files stay as they were.
      box->button(button)->click();
    });
    answer.start(5);
    Run([&](qob::ArchiveShell& shell) { return shell.ExtractFiles(ExtractOf(archive, out)); });
    QCOMPARE(asked, questions);
    QCOMPARE(ReadAll(out + "/a.txt"), first);
    QCOMPARE(ReadAll(out + "/b.txt"), second);
  }

  void RenameAnswerCarriesTheNewName() {
    const QString archive = MakeArchive("rename.qob", {{"c.txt", "archived c"}});
    QVERIFY(!archive.isEmpty());
    const QString out = Path("renamed");
    QDir().mkpath(out);
    Write(out + "/c.txt", "disk c");

    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      if (modal->objectName() == "overwriteDialog") {
        // Rename on the overwrite question leads to a second dialog, newNameDialog, where d.txt is
        // typed and accepted.
        modal->findChild<QPushButton*>("renameButton")->click();
      } else if (auto* input = qobject_cast<QInputDialog*>(modal);
                 input && input->objectName() == "newNameDialog") {
        input->setTextValue("d.txt");
        input->accept();
      }
    });
    answer.start(5);
    QCOMPARE(Run([&](qob::ArchiveShell& shell) { return shell.ExtractFiles(ExtractOf(archive, out)); }),
             int(qob::EXIT_SUCCESS_CODE));
    // The disk file keeps its contents, and the archived contents go to the new name.
    QCOMPARE(ReadAll(out + "/c.txt"), QByteArray("disk c"));
    QCOMPARE(ReadAll(out + "/d.txt"), QByteArray("archived c"));
  }

  void BrokenArchiveReachesTheDiagnosticList() {
    // Closing a list left by earlier tests lets this test's first row be numbered 1.
    if (DiagnosticList* list = DiagnosticList::Existing()) list->close();
    QTRY_VERIFY(!DiagnosticList::Existing());
    const QString archive = MakeArchive("broken.qob", {{"e.bin", Noise(50000)}});
    QVERIFY(!archive.isEmpty());
    QByteArray bytes = ReadAll(archive);
    // Inverts the 64 bytes from the middle of the archive onward, so the archive no longer tests
    // whole.
    for (qsizetype at = bytes.size() / 2; at < bytes.size() / 2 + 64; ++at)
      bytes[at] = static_cast<char>(~bytes[at]);
    Write(archive, bytes);
    const int errorsBefore = DiagnosticList::ErrorCount();

    qob::ExtractRequest test = ExtractOf(archive, Path("tested"));
    test.Test = true;
    const int code = Run([&](qob::ArchiveShell& shell) { return shell.ExtractFiles(test); });
    QVERIFY(code != qob::EXIT_SUCCESS_CODE);
    DiagnosticList* list = DiagnosticList::Existing();
    QVERIFY(list);
    QVERIFY(list->Rows() >= 1);
    QCOMPARE(list->RowNumber(0), QString("1"));
    // Rows name the archive by its file name followed by ": ".
    QVERIFY2(list->RowText(0).startsWith("broken.qob: "), qPrintable(list->RowText(0)));
    QVERIFY(DiagnosticList::ErrorCount() > errorsBefore);
    list->close();
  }

  void CancelAfterTheEndIsHarmless() {
    const QString archive = Path("late.qob");
    Write(Path("src/late.txt"), "late contents");
    QPointer<CommandWindow> window;
    // The job clicks Cancel after its operation has finished, before it returns.
    const int code = Run(
        [&](qob::ArchiveShell& shell) {
          const int added = shell.AddFiles(AddOf(archive, {Path("src/late.txt")}));
          // The blocking invoke makes the worker wait until the GUI thread has handled the click.
          // Cancel therefore arrives after AddFiles has returned and before the job ends.
          QMetaObject::invokeMethod(
              Main.get(), [&] { window->findChild<QPushButton*>("cancelButton")->click(); },
              Qt::BlockingQueuedConnection);
          return added;
        },
        {CommandWindowKind::Add, true},
        [&](OperationRunner&) { window = Main->findChild<CommandWindow*>(); });
    // The late Cancel leaves the exit code at success.
    QCOMPARE(code, int(qob::EXIT_SUCCESS_CODE));
    // The archive is whole: it lists its file.
    const int listed = Run([&](qob::ArchiveShell& shell) {
      // The job turns an open that succeeds and lists exactly one item into 0, and anything else
      // into 1.
      return shell.OpenArchive(archive.toStdString(), false) == qob::OPEN_DONE && shell.Items().size() == 1
                 ? 0
                 : 1;
    });
    QCOMPARE(listed, 0);
    // A Cancel on the ended window closes it.
    QVERIFY(window);
    // Clicking on the ended window closes it without a stop, and the QPointer turns null.
    window->findChild<QPushButton*>("cancelButton")->click();
    QTRY_VERIFY(!window);
  }
};

REGISTER_GUI_TEST(RunOperationTest)
#include "run_operation_test.moc"
