// The command window on its own: sampling the counters, the texts of each kind, the
// stop requests while the operation runs and the background without a tray.

#include "gui/command/command_window.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "tests/gui/command/gui_test_main.h"

using namespace ambrix;

// Each slot builds its own CommandWindow with no parent, so the window is destroyed when the slot
// returns and nothing carries over to the next test.
class CommandWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void SamplesTheCountersOnItsTimer() {
    auto counters = std::make_shared<qob::ProgressCounters>();
    CommandWindow window(nullptr, CommandWindowKind::Add, "Creating archive a.qob");
    window.show();
    window.Watch(counters);
    counters->StartFile("/src/first.bin");
    counters->SetFile(25, 100);
    counters->SetOverall(50, 400);
    counters->AddPackedOutput(20);
    // Counts reach the window only when it samples them, so QTRY_COMPARE retries until a sample
    // has landed; the file bar is 25 of 100, which is 25 percent.
    QTRY_COMPARE(window.FilePercent(), 25);
    // The overall bar truncates: 50 of 400 is 12.5 percent and is shown as 12. The file text is
    // only the last part of the started path.
    QCOMPARE(window.OverallPercent(), 12);
    QCOMPARE(window.FileText(), QString("first.bin"));
    QVERIFY(!window.ElapsedText().isEmpty());
    QVERIFY(!window.EstimateText().isEmpty());

    // After the end the last counts are drawn and nothing is sampled any more.
    counters->SetOverall(400, 400);
    // OperationEnded draws the final counts at once, so 400 of 400 reads 100 without waiting for a
    // sample.
    window.OperationEnded();
    QCOMPARE(window.OverallPercent(), 100);
    counters->SetOverall(0, 400);
    // Three sample intervals give a running timer ample chances to pick up the reset to 0 of 400.
    // The bar staying at 100 shows that sampling has stopped.
    QTest::qWait(3 * CommandWindow::SAMPLE_INTERVAL_MS);
    QCOMPARE(window.OverallPercent(), 100);
  }

  void SingleBarShowsTheOverallCountWhenThereIsOne() {
    auto counters = std::make_shared<qob::ProgressCounters>();
    CommandWindow window(nullptr, CommandWindowKind::Extract, "Extracting from a.qob");
    window.Watch(counters);
    // With only file counts set, the single bar follows them, so 10 of 10 reads 100. Once an
    // overall total appears, 1 of 4 takes over and reads 25.
    counters->SetFile(10, 10);
    QTRY_COMPARE(window.OverallPercent(), 100);
    counters->SetOverall(1, 4);
    QTRY_COMPARE(window.OverallPercent(), 25);
  }

  void TextsGoWhereTheKindShowsThem() {
    CommandWindow add(nullptr, CommandWindowKind::Add, "Preparing files...");
    add.ShowTitle("Creating archive a.qob");
    // ShowAction splits its input: the verb goes to the action text, and only letter.txt, the
    // path's last part, goes to the file text.
    add.ShowAction("adding", "/home/u/docs/letter.txt");
    QCOMPARE(add.windowTitle(), QString("Creating archive a.qob"));
    QCOMPARE(add.ActionText(), QString("adding"));
    QCOMPARE(add.FileText(), QString("letter.txt"));

    CommandWindow other(nullptr, CommandWindowKind::Other, "Deleting from a.qob");
    other.ShowStatus("Deleting x.txt");
    QCOMPARE(other.StatusText(), QString("Deleting x.txt"));
    // In the Other kind, status and operation texts share the one status line, and the later call
    // replaces the earlier one.
    other.ShowOperationText("Erasing disk");
    QCOMPARE(other.StatusText(), QString("Erasing disk"));

    CommandWindow repair(nullptr, CommandWindowKind::Repair, "Repairing a.qob");
    repair.ShowOperationText("Detecting archive type...");
    repair.AppendLine("---> QOB");
    QCOMPARE(repair.Lines(), QStringList({"Detecting archive type...", "---> QOB"}));
  }

  void CloseCancelAndEscapeAskForAStopWhileRunning() {
    CommandWindow window(nullptr, CommandWindowKind::Extract, "Testing a.qob");
    window.show();
    QSignalSpy stops(&window, &CommandWindow::stopRequested);
    window.close();
    window.findChild<QPushButton*>("cancelButton")->click();
    QTest::keyClick(&window, Qt::Key_Escape);
    // While running, close, the Cancel click and Escape each only emit stopRequested. That gives
    // three stops, and the window stays up.
    QCOMPARE(stops.count(), 3);
    QVERIFY(window.isVisible());  // the operation closes it when it has stopped

    window.OperationEnded();
    window.MarkFinished();
    // After the end, the button no longer reads Cancel, and a click on it closes the window
    // without another stop.
    QVERIFY(window.findChild<QPushButton*>("cancelButton")->text() != "Cancel");
    window.findChild<QPushButton*>("cancelButton")->click();
    QCOMPARE(stops.count(), 3);
    QVERIFY(!window.isVisible());
  }

  void BackgroundWithoutATrayMinimises() {
    // The minimising path only applies where no tray exists, so desktops with a tray skip the
    // test.
    if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("this desktop has a tray");
    CommandWindow window(nullptr, CommandWindowKind::Add, "Creating archive a.qob");
    window.show();
    window.findChild<QPushButton*>("backgroundButton")->click();
    QTRY_VERIFY(window.isMinimized());
    QVERIFY(!window.InBackground());
  }
};

REGISTER_GUI_TEST(CommandWindowTest)
#include "command_window_test.moc"
