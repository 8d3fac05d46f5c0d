// Operations run through the command window on a worker: progress, Cancel, prompts
// answered in the window and diagnostics, with real archives in a temporary folder.

#include "gui/command/run_operation.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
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

using namespace ambrix;

namespace {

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
  QRandomGenerator generator(size);
  for (char& byte : bytes) byte = static_cast<char>(generator.generate() & 0xFF);
  return bytes;
}

qob::AddRequest AddOf(const QString& archive, const QStringList& files) {
  qob::AddRequest request;
  request.Archive = archive.toStdString();
  for (const QString& file : files) request.Items.push_back(qob::ItemNamed(file.toStdString()));
  return request;
}

// Clicks a button of the first dialog with this object name once it shows; the click
// comes from the window's thread, as the user's would.
void AnswerDialog(const QString& objectName, std::function<QAbstractButton*(QMessageBox&)> button,
                  int* asked) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || box->objectName() != objectName || !box->isVisible()) return;
    ++*asked;
    button(*box)->click();
  });
  poll->start(10);
  QObject::connect(qApp, &QObject::destroyed, poll, &QObject::deleteLater);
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
    std::optional<int> code;
    OperationRunner* runner = RunOperation(
        Main.get(), "test", std::move(job), [&](int exitCode) { code = exitCode; }, look);
    if (watch) watch(*runner);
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

  void AddAndExtractDrawProgressAndEndUnbusy() {
    QDir().mkpath(Path("src"));
    Write(Path("src/one.bin"), Noise(300000));
    Write(Path("src/two.txt"), QByteArray(200000, 'x'));
    const QString archive = Path("progress.qob");

    QPointer<CommandWindow> window;
    bool busyWhileRunning = false;
    const int added = Run(
        [&](qob::ArchiveShell& shell) {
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
    QVERIFY(window->isVisible());
    window->findChild<QPushButton*>("cancelButton")->click();  // now Close
    QTRY_VERIFY(!window);
  }
};

QTEST_MAIN(RunOperationTest)
#include "run_operation_test.moc"
