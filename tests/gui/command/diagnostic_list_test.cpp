// The diagnostic list: running numbers, unnumbered notes, copying, clearing, reopening
// and the log.

#include "gui/command/diagnostic_list.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/settings_store.h"
#include "gui/command/program_services.h"
#include "tests/gui/command/gui_test_main.h"

using namespace ambrix;

class DiagnosticListTest : public QObject {
  Q_OBJECT

  QTemporaryDir Home;
  // Kept as a member so that the store handed to UseProgramSettings in initTestCase lives through
  // every test slot.
  std::unique_ptr<qob::SettingsStore> Settings;

  // The list is one shared window, and Existing turns null only some time after close, hence the
  // retrying check. Each test therefore starts from a fresh list numbered from 1.
  void CloseList() {
    if (DiagnosticList* list = DiagnosticList::Existing()) list->close();
    QTRY_VERIFY(!DiagnosticList::Existing());
  }

 private slots:
  void initTestCase() {
    Settings = std::make_unique<qob::SettingsStore>(Home.filePath("ambrix.ini").toStdString());
    UseProgramSettings(*Settings);
    UseLogPath(std::nullopt);
  }

  void RowsAreNumberedAndCopiedInOrder() {
    CloseList();
    const int errorsBefore = DiagnosticList::ErrorCount();
    // The third argument marks an error: errors get running numbers and raise ErrorCount, while
    // false gives an unnumbered note. Only the file name of the path prefixes the text, so
    // /data/a.qob shows as a.qob.
    DiagnosticList::Report("/data/a.qob", "CRC failed in x", true);
    DiagnosticList::Report("", "No such file or directory", false);
    DiagnosticList::Report("", "Cannot open y", true);
    DiagnosticList* list = DiagnosticList::Existing();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->Rows(), 3);
    QCOMPARE(list->RowNumber(0), QString("1"));
    QCOMPARE(list->RowNumber(1), QString());  // a note has no number
    QCOMPARE(list->RowNumber(2), QString("2"));
    QCOMPARE(list->RowText(0), QString("a.qob: CRC failed in x"));
    QCOMPARE(DiagnosticList::ErrorCount(), errorsBefore + 2);
    // Copied lines are numbered by position, notes included.
    const QString expected =
        "   1   a.qob: CRC failed in x\n   2   No such file or directory\n   3   Cannot open y\n";
    // The text copy numbers rows by position rather than by RowNumber, so the note is copied as 2
    // and the second error as 3. Each number is right-aligned in four columns and followed by
    // three spaces.
    QCOMPARE(list->RowsAsText(), expected);
    list->CopyToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), expected);
  }

  void ClearingOrReopeningStartsTheNumbersAgainButNotTheErrorCount() {
    CloseList();
    DiagnosticList::Report("", "one", true);
    DiagnosticList::Report("", "two", true);
    // Clear empties the rows and restarts numbering at 1, as closing does, but ErrorCount keeps
    // counting across both.
    DiagnosticList::Existing()->Clear();
    QCOMPARE(DiagnosticList::Existing()->Rows(), 0);
    DiagnosticList::Report("", "three", true);
    QCOMPARE(DiagnosticList::Existing()->RowNumber(0), QString("1"));

    const int errors = DiagnosticList::ErrorCount();
    CloseList();
    DiagnosticList::Report("", "four", true);
    QCOMPARE(DiagnosticList::Existing()->Rows(), 1);
    QCOMPARE(DiagnosticList::Existing()->RowNumber(0), QString("1"));
    QCOMPARE(DiagnosticList::ErrorCount(), errors + 1);
  }

  void EmptyListCopiesNothing() {
    CloseList();
    DiagnosticList::Report("", "gone", true);
    DiagnosticList::Existing()->Clear();
    // Seeding the clipboard means an unchanged value proves CopyToClipboard wrote nothing for zero
    // rows.
    QApplication::clipboard()->setText("kept");
    DiagnosticList::Existing()->CopyToClipboard();
    QCOMPARE(QApplication::clipboard()->text(), QString("kept"));
  }

  void RowsGoToTheLogWhenItIsOn() {
    CloseList();
    const QString log = Home.filePath("qob.log");
    // Logging needs both the setting and a path. Both are reset right after the report so that
    // later tests write no log.
    Settings->WriteNumber("General", "Log", 1);
    UseLogPath(log.toStdString());
    DiagnosticList::Report("/data/b.qob", "Unexpected end of archive", true);
    UseLogPath(std::nullopt);
    Settings->WriteNumber("General", "Log", 0);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("/data/b.qob") && text.contains("Unexpected end of archive"), text.constData());
  }

  void UnwritableLogIsSaidOnceInTheList() {
    CloseList();
    Settings->WriteNumber("General", "Log", 1);
    // A file where the log's folder should be.
    QFile blocker(Home.filePath("blocker"));
    // Opening the blocker for writing creates it as a file, so blocker/qob.log has no folder to be
    // made in and every log write fails.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    UseLogPath(Home.filePath("blocker/qob.log").toStdString());
    DiagnosticList::Report("", "first", true);
    DiagnosticList::Report("", "second", true);
    UseLogPath(std::nullopt);
    Settings->WriteNumber("General", "Log", 0);
    DiagnosticList* list = DiagnosticList::Existing();
    QStringList rows;
    for (int row = 0; row < list->Rows(); ++row) rows << list->RowText(row);
    // Two failed log writes must give exactly one Cannot open row, next to both reported rows.
    QCOMPARE(rows.filter("Cannot open").size(), 1);
    QVERIFY(rows.contains("first") && rows.contains("second"));
  }
};

REGISTER_GUI_TEST(DiagnosticListTest)
#include "diagnostic_list_test.moc"
