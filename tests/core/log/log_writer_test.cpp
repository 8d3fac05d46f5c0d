#include "core/log/log_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "core/log/log_size_limit.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

namespace fs = std::filesystem;

// A fixed moment, so that every entry of a test has the same time stamp.
std::time_t FixedClock() {
  return 1700000000;
}

class LogWriterTest : public ::testing::Test {
protected:
  LogWriterTest() { settings.WriteNumber(SETTING_GENERAL_LOG, 1); }
  std::string LogText() const { return test::TempDir::Read(logPath); }

  // The time stamp the entries carry: what precedes the message on the first entry line.
  static std::string StampOf(const std::string& log, const std::string& firstMessage) {
    std::size_t end = log.find("   " + firstMessage);
    std::size_t start = log.rfind('\n', end);
    if (end == std::string::npos || start == std::string::npos) return "(no entry line)";
    return log.substr(start + 1, end - start - 1);
  }

  static std::string Header(const std::string& stamp, const std::string& archive) {
    return "\n\n--------  " + stamp + ", Archive " + archive + "\n";
  }
  static std::string Entry(const std::string& stamp, const std::string& message) {
    return "\n" + stamp + "   " + message;
  }

  test::TempDir dir;
  SettingsStore settings{dir / "ambrix.ini"};
  std::string logPath = dir / "state/ambrix/qob.log";
  LogWriter log{settings, logPath, FixedClock};
};

TEST_F(LogWriterTest, HeaderForEachChangeOfArchive) {
  ASSERT_EQ(log.Append("/data/a.qob", "first"), LogResult::WRITTEN);  // creates the folders
  ASSERT_EQ(log.Append("/data/a.qob", "second"), LogResult::WRITTEN);
  ASSERT_EQ(log.Append("/data/b.qob", "third"), LogResult::WRITTEN);
  ASSERT_EQ(log.Append("", "about no archive"), LogResult::WRITTEN);
  ASSERT_EQ(log.Append("/data/a.qob", "fourth"), LogResult::WRITTEN);

  std::string text = LogText();
  std::string stamp = StampOf(text, "first");
  // The locale's date and time: in the tests' "C" locale, "11/14/23 22:13:20" in some time zone.
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << stamp;
  EXPECT_EQ(text, "\n\n--------  " + stamp + ", Archive /data/a.qob\n\n" + stamp + "   first\n" + stamp +
                      "   second" + Header(stamp, "/data/b.qob") + Entry(stamp, "third") + Header(stamp, "") +
                      Entry(stamp, "about no archive") + Header(stamp, "/data/a.qob") +
                      Entry(stamp, "fourth"));
}

TEST_F(LogWriterTest, HeaderAgainWhenTheLogIsNotAsThisWriterLeftIt) {
  // An older log from an earlier run ends with entries of another archive.
  const std::string older = "\n\n--------  then, Archive /old.qob\n\nthen   old message";
  dir.Write("state/ambrix/qob.log", older);
  ASSERT_EQ(log.Append("", "no archive at first"), LogResult::WRITTEN);
  // A second window logs in between.
  LogWriter otherWindow(settings, logPath, FixedClock);
  ASSERT_EQ(otherWindow.Append("/data/b.qob", "from the other window"), LogResult::WRITTEN);
  ASSERT_EQ(log.Append("", "again no archive"), LogResult::WRITTEN);
  ASSERT_EQ(log.Append("", "and once more"), LogResult::WRITTEN);

  std::string text = LogText();
  std::string stamp = StampOf(text, "no archive at first");
  EXPECT_EQ(text, older + Header(stamp, "") + Entry(stamp, "no archive at first") +
                      Header(stamp, "/data/b.qob") + Entry(stamp, "from the other window") +
                      Header(stamp, "") + Entry(stamp, "again no archive") + Entry(stamp, "and once more"));
}

TEST_F(LogWriterTest, DisabledLoggingWritesNothing) {
  ASSERT_TRUE(settings.WriteNumber(SETTING_GENERAL_LOG, 0));
  EXPECT_EQ(log.Append("/data/a.qob", "message"), LogResult::DISABLED);
  EXPECT_FALSE(fs::exists(fs::path(logPath).parent_path()));
  // The setting is read for each message: switching it on applies at once.
  ASSERT_TRUE(settings.WriteNumber(SETTING_GENERAL_LOG, 1));
  EXPECT_EQ(log.Append("/data/a.qob", "message"), LogResult::WRITTEN);
  EXPECT_TRUE(fs::exists(logPath));
}

TEST_F(LogWriterTest, CannotOpenIsReturned) {
  fs::create_directories(logPath);  // a folder where the log should be
  EXPECT_EQ(log.Append("/data/a.qob", "message"), LogResult::CANNOT_OPEN);
  LogWriter noFolder(settings, dir.Write("plainfile", "x") + "/ambrix/qob.log", FixedClock);
  EXPECT_EQ(noFolder.Append("/data/a.qob", "message"), LogResult::CANNOT_OPEN);
}

TEST_F(LogWriterTest, SizeLimitDropsTheOldestLines) {
  ASSERT_TRUE(settings.WriteNumber(SETTING_GENERAL_LOG_SIZE, 50));
  std::string lines;
  for (int i = 0; lines.size() < 61000; ++i)
    lines += "old entry number " + std::to_string(i) + " with some text\n";
  struct Case {
    const char* what;
    std::string content;
  };
  const Case cases[] = {
      {"lines", lines},
      {"no line end near the cut", std::string(61000, 'x')},
      {"within the limit", lines.substr(0, 40000)},
  };
  for (const Case& c : cases) {
    // The whole log as it would be without a limit.
    ASSERT_TRUE(settings.WriteNumber(SETTING_GENERAL_LIMIT_LOG, 0));
    dir.Write("unlimited.log", c.content);
    LogWriter unlimited(settings, dir / "unlimited.log", FixedClock);
    ASSERT_EQ(unlimited.Append("/data/a.qob", "newest"), LogResult::WRITTEN);
    std::string whole = test::TempDir::Read(dir / "unlimited.log");

    ASSERT_TRUE(settings.WriteNumber(SETTING_GENERAL_LIMIT_LOG, 1));
    dir.Write("limited.log", c.content);
    LogWriter limited(settings, dir / "limited.log", FixedClock);
    ASSERT_EQ(limited.Append("/data/a.qob", "newest"), LogResult::WRITTEN);
    std::string kept = test::TempDir::Read(dir / "limited.log");

    std::size_t cutFrom = whole.size() > 50 * 1024 ? whole.size() - 50 * 1024 + LOG_CUT_ROOM : 0;
    std::size_t keepFrom = 0;
    if (cutFrom > 0) {
      std::size_t lineEnd = whole.find('\n', cutFrom);
      keepFrom = lineEnd < cutFrom + LOG_CUT_BLOCK ? lineEnd + 1 : cutFrom + LOG_CUT_BLOCK;
    }
    EXPECT_EQ(kept, whole.substr(keepFrom)) << c.what;
    EXPECT_TRUE(kept.ends_with("   newest")) << c.what;
    if (cutFrom > 0) {
      EXPECT_LT(kept.size(), 50u * 1024 - LOG_CUT_ROOM + 1) << c.what;
      if (c.content[0] != 'x') {
        EXPECT_TRUE(kept.starts_with("old entry number ")) << c.what;
      }
    }
  }
}

TEST(LogSizeLimitTest, ExampleSizes) {
  // A log that grew to 61440 bytes with a limit of 50 KB keeps what follows the first
  // line end after byte 61440 - 51200 + 10000 = 20240.
  test::TempDir dir;
  std::string content(61440, 'a');
  content[20239] = '\n';  // just before: does not count
  content[20300] = '\n';
  std::string path = dir.Write("qob.log", content);
  int descriptor = open(path.c_str(), O_RDWR);
  ASSERT_GE(descriptor, 0);
  EXPECT_TRUE(CutLogToLimit(descriptor, 50 * 1024));
  close(descriptor);
  EXPECT_EQ(test::TempDir::Read(path), content.substr(20301));
}

}  // namespace
}  // namespace qob
