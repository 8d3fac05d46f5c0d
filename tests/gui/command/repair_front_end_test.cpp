// The repair's front end: its message list, the question for an unknown type and the
// types it cannot repair.

#include "gui/command/repair_front_end.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "core/settings/settings_store.h"
#include "formats/shell/archive_shell.h"
#include "gui/command/command_window.h"
#include "gui/command/program_services.h"
#include "gui/command/run_operation.h"
#include "tests/gui/command/gui_test_main.h"

using namespace ambrix;

class RepairFrontEndTest : public QObject {
  Q_OBJECT

  QTemporaryDir Home;
  // Kept for the whole run because initTestCase hands this store to UseProgramSettings.
  std::unique_ptr<qob::SettingsStore> Settings;
  // A shown parent for the repair's dialogs and command window; the tests find the window as its
  // child.
  std::unique_ptr<QWidget> Main;

  // Repairs archive; every dialog with one of these object names is answered with the
  // button of that name (a standard button's text when no child has the name).
  std::optional<QString> Repair(const QString& archive, const QMap<QString, QString>& answers,
                                QStringList* asked) {
    // The timer lives on this function's stack, so it answers dialogs only while Repair waits
    // below. Every 5 ms it looks at the active modal widget and skips any whose object name has no
    // answer.
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !answers.contains(modal->objectName())) return;
      *asked << modal->objectName();
      const QString button = answers[modal->objectName()];
      // A child button with the answer's name wins. Otherwise a message box gets Yes for "yes", Ok
      // for "ok" and Cancel for any other answer.
      if (auto* named = modal->findChild<QAbstractButton*>(button)) {
        named->click();
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        box->button(button == "yes"  ? QMessageBox::Yes
                    : button == "ok" ? QMessageBox::Ok
                                     : QMessageBox::Cancel)
            ->click();
      }
    });
    answer.start(5);
    std::optional<QString> repaired;
    RepairArchive(Main.get(), archive, [&](const QString& result) { repaired = result; });
    // Waits up to 60 s for the result callback and returns nullopt on timeout. An ended repair
    // that made nothing reports an empty string instead.
    if (!QTest::qWaitFor([&] { return repaired.has_value(); }, 60000)) return std::nullopt;
    return repaired;
  }

 private slots:
  void initTestCase() {
    Settings = std::make_unique<qob::SettingsStore>(Home.filePath("ambrix.ini").toStdString());
    UseProgramSettings(*Settings);
    UseLogPath(std::nullopt);
    Main = std::make_unique<QWidget>();
    Main->show();
  }

  void RepairTellsWhatItDoesAndStaysOpen() {
    QFile source(Home.filePath("keep.txt"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write(QByteArray(20000, 'k'));
    source.close();
    const QString archive = Home.filePath("whole.qob");
    std::optional<int> added;
    RunOperation(
        Main.get(), "add",
        [&](qob::ArchiveShell& shell) {
          qob::AddRequest request;
          request.Archive = archive.toStdString();
          request.Items.push_back(qob::ItemNamed(source.fileName().toStdString()));
          return shell.AddFiles(request);
        },
        [&](int code) { added = code; });
    QTRY_VERIFY(added.has_value());
    QCOMPARE(*added, 0);

    QStringList asked;
    // Only yesNoDialog is answered, with yes; any other dialog would stay open, and the wait would
    // run out.
    const std::optional<QString> repaired = Repair(archive, {{"yesNoDialog", "yes"}}, &asked);
    QVERIFY(repaired.has_value());
    // The repaired copy is written beside the source under the name _reconst.qob.
    QCOMPARE(*repaired, Home.filePath("_reconst.qob"));
    QVERIFY(QFile::exists(*repaired));
    CommandWindow* window = Main->findChild<CommandWindow*>();
    QVERIFY(window && window->isVisible() && window->Ended());
    const QStringList lines = window->Lines();
    // Besides the two opening lines and the closing Done, at least one more line is expected, and
    // exactly one line may name the output file.
    QVERIFY(lines.size() >= 4);
    QCOMPARE(lines.first(), QString("Detecting archive type..."));
    QCOMPARE(lines[1], QString("---> QOB"));
    QCOMPARE(lines.last(), QString("Done"));
    QVERIFY2(lines.filter("_reconst.qob").size() == 1, qPrintable(lines.join('|')));
    window->close();
    // Closing the ended window deletes it, so it stops being a child of Main; the retrying check
    // waits for that.
    QTRY_VERIFY(!Main->findChild<CommandWindow*>());
  }

  void TypesItCannotRepairEndWithoutAWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("button");
    // An arj file is known but cannot be repaired, and it is refused with Ok. An unrecognised .dat
    // file raises the type question, which is cancelled.
    QTest::newRow("arj") << "old.arj"
                         << "cannotRepairDialog"
                         << "ok";
    QTest::newRow("unknown type, cancelled") << "blob.dat"
                                             << "archiveTypeDialog"
                                             << "cancel";
  }

  void TypesItCannotRepairEndWithoutAWindow() {
    QFETCH(QString, name);
    QFETCH(QString, dialog);
    QFETCH(QString, button);
    QFile file(Home.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no archive at all");
    file.close();
    QStringList asked;
    const std::optional<QString> repaired = Repair(file.fileName(), {{dialog, button}}, &asked);
    QVERIFY(repaired.has_value());
    QVERIFY(repaired->isEmpty());
    // Exactly the one expected dialog may appear, and no command window may remain afterwards.
    QCOMPARE(asked, QStringList{dialog});
    QTRY_VERIFY(!Main->findChild<CommandWindow*>());
  }
};

REGISTER_GUI_TEST(RepairFrontEndTest)
#include "repair_front_end_test.moc"
