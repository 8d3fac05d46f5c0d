/*
 * Tests conversion between POSIX time and the packed DOS date-time in both directions, and File's
 * modification-time accessors. LocalTime builds the expected time_t from local calendar fields
 * through mktime, and DosFields packs the same fields by hand. Each test therefore checks the
 * library against an independent encoding.
 */
#include "core/file/dos_time.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/file/file.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

// Setting tm_isdst to -1 lets mktime decide whether daylight saving applies, so the result is
// local wall-clock time at any date.
std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Years since 1980 go from bit 25, then month at 21, day at 16, hour at 11, minute at 5, and half
// the seconds at the bottom. For example, 2021-03-04 05:06:08 packs as
// (41<<25)|(3<<21)|(4<<16)|(5<<11)|(6<<5)|4.
DosTime DosFields(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<DosTime>(((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11) |
                              (minute << 5) | (second / 2));
}

// The cases cover the first and last representable moments and a leap day. All use even seconds,
// so the round trip is exact.
TEST(DosTimeTest, FieldsSitWhereTheArchiveHeadersExpectThem) {
  struct Case {
    int year, month, day, hour, minute, second;
  } cases[] = {
      {1980, 1, 1, 0, 0, 0},     {2021, 3, 4, 5, 6, 8},      {1999, 12, 31, 23, 59, 58},
      {2024, 2, 29, 12, 30, 44}, {2107, 12, 31, 23, 59, 58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    DosTime dos = DosFields(c.year, c.month, c.day, c.hour, c.minute, c.second);
    std::time_t posix = LocalTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(ToDosTime(posix), dos);
    EXPECT_EQ(FromDosTime(dos), posix);
  }
}

TEST(DosTimeTest, OddSecondsRoundDownAndTimesOutsideTheRangeAreClamped) {
  // 9 seconds packs as 8; 1970 clamps to the earliest value and 2200 to the latest.
  EXPECT_EQ(ToDosTime(LocalTime(2021, 3, 4, 5, 6, 9)), DosFields(2021, 3, 4, 5, 6, 8));
  EXPECT_EQ(ToDosTime(LocalTime(1970, 6, 1, 0, 0, 0)), DosFields(1980, 1, 1, 0, 0, 0));
  EXPECT_EQ(ToDosTime(LocalTime(2200, 1, 1, 0, 0, 0)), DosFields(2107, 12, 31, 23, 59, 58));
}

TEST(DosTimeTest, ModificationTimeOfAFileRoundTripsAndLeavesTheAccessTime) {
  test::TempDir dir;
  test::RecordingUi ui;
  Operation op(ui);
  std::string name = dir.Write("timed.txt", "x");
  // The access time is fixed first so the last check shows that SetModTime changed only the
  // modification time.
  struct timespec access[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), access, 0), 0);

  DosTime wanted = DosFields(2015, 7, 14, 9, 26, 52);
  File f(op);
  f.OpenOrStop(name);
  f.SetModTime(wanted);
  EXPECT_EQ(f.GetModTime(), wanted);
  f.Close();

  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, LocalTime(2015, 7, 14, 9, 26, 52));
  EXPECT_EQ(st.st_atime, 1000000000);
}

}  // namespace
}  // namespace qob
