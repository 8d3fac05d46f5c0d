// The arithmetic beside the command window's bars.

#include "gui/command/progress_display.h"

#include <QTest>

#include "tests/gui/command/gui_test_main.h"

using namespace ambrix;

class ProgressDisplayTest : public QObject {
  Q_OBJECT

 private slots:
  void BarPercentCountsAnUnknownTotalAsOne() {
    struct Case {
      std::int64_t Done, Total;
      int Percent;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 100}, Case{5, 10, 50}, Case{11, 10, 100}, Case{1, 3, 33},
                          Case{INT64_MAX / 2, INT64_MAX, 49}}) {
      QCOMPARE(BarPercent(c.Done, c.Total), c.Percent);
    }
  }

  void DurationsShowUnlimitedHours() {
    QCOMPARE(FormatDuration(0), std::string("00:00:00"));
    QCOMPARE(FormatDuration(3661), std::string("01:01:01"));
    QCOMPARE(FormatDuration(100 * 3600 + 59), std::string("100:00:59"));
  }

  void EstimateIsTheWholeDuration() {
    // Half done after 10 s: 20 s in all, not the 10 s left.
    QCOMPARE(EstimatedTotalSeconds(500, 1000, 10000), std::int64_t(20));
    // Done beyond total: the time so far.
    QCOMPARE(EstimatedTotalSeconds(2000, 1000, 7000), std::int64_t(7));
    // Nothing done yet: 100 bytes a second stand in for the speed.
    QCOMPARE(EstimatedTotalSeconds(0, 100000, 3000), std::int64_t(1003));
    // A clock that has not moved counts as 1 ms.
    QCOMPARE(EstimatedTotalSeconds(10, 20, 0), std::int64_t(0));
  }

  void TrayColumnGrowsBySixteenths() {
    QCOMPARE(TrayBarRows(0), 0);
    QCOMPARE(TrayBarRows(6), 0);
    QCOMPARE(TrayBarRows(7), 1);
    QCOMPARE(TrayBarRows(42), 6);
    QCOMPARE(TrayBarRows(100), 16);
    QCOMPARE(TrayBarRows(150), 16);
  }
};

REGISTER_GUI_TEST(ProgressDisplayTest)
#include "progress_display_test.moc"
