// The console's bar is drawn by a sampler thread from the operation's counters, while the
// operation's thread prints its lines: the bar shows the counters, and no redraw lands
// inside a line.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cli/console_ui.h"
#include "core/settings/settings_table.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// What a terminal shows for each finished line of the output: a carriage return goes
// back to the line's start, "ESC [ K" erases from the cursor on, a bell shows nothing.
std::vector<std::string> ScreenLines(const std::string& output) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t cursor = 0;
  for (std::size_t at = 0; at < output.size(); ++at) {
    const char c = output[at];
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      cursor = 0;
    } else if (c == '\r') {
      cursor = 0;
    } else if (c == '\a') {
    } else if (output.compare(at, 3, "\x1b[K") == 0) {
      line.resize(cursor);
      at += 2;
    } else {
      if (cursor < line.size()) {
        line[cursor] = c;
      } else {
        line.push_back(c);
      }
      ++cursor;
    }
  }
  return lines;
}

class ConsoleProgressTest : public ::testing::Test {
 protected:
  ~ConsoleProgressTest() override { std::fclose(Errors); }

  // What was written so far, read beside the stream without moving it.
  std::string Written() const {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = pread(fileno(Errors), buffer, sizeof buffer, static_cast<off_t>(text.size()));
      if (got <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

  ConsoleStreams Terminal() {
    ConsoleStreams streams;
    streams.Errors = Errors;
    streams.ErrorsIsTerminal = true;
    streams.Columns = 60;
    return streams;
  }

  TempDir Dir;
  SettingsStore Settings{Dir / "ambrix.ini"};
  std::FILE* Errors = std::tmpfile();
  std::shared_ptr<ProgressCounters> Counters = std::make_shared<ProgressCounters>();
};

TEST_F(ConsoleProgressTest, TheBarShowsTheCountersOfTheFileInHand) {
  ConsoleUi ui(Settings, Terminal(), std::nullopt);
  ui.SampleProgress(Counters, std::chrono::milliseconds(1));
  Counters->StartFile("a.txt");
  ui.ShowFileAction("extracting", "a.txt");
  Counters->SetFile(37, 100);
  // Waits for the sampler, which draws within milliseconds; the bound only keeps a
  // broken sampler from hanging the test.
  for (int i = 0; i < 5000 && Written().find(" 37%") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_NE(Written().find("extracting a.txt  37%"), std::string::npos) << Written();

  // Once finished, the line stays empty: the sampler has nothing to draw on.
  ui.Finish();
  const std::size_t finished = Written().size();
  Counters->SetFile(90, 100);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Written().size(), finished);
}

// A status with nothing counted (a search, a list being read) and a title, which ends
// the line in hand, get no percentage.
TEST_F(ConsoleProgressTest, NoBarWithoutCountsOrAfterATitle) {
  ConsoleUi ui(Settings, Terminal(), std::nullopt);
  ui.SampleProgress(Counters, std::chrono::milliseconds(1));
  ui.ShowStatus("Reading archive: 32 files read");
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Written().find('%'), std::string::npos) << Written();

  ui.ShowFileAction("testing", "a.txt");
  Counters->SetFile(50, 100);
  ui.ShowArchiveTitle("Testing b.qob");
  const std::size_t titled = Written().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(Written().find('%', titled), std::string::npos) << Written();
}

TEST_F(ConsoleProgressTest, RedrawsNeverLandInsideALine) {
  std::vector<std::string> rows;
  {
    ConsoleUi ui(Settings, Terminal(), std::nullopt);
    ui.SampleProgress(Counters, std::chrono::milliseconds(1));
    ui.ShowFileAction("adding", "big.bin");
    for (int i = 0; i < 400; ++i) {
      Counters->SetFile(i % 100, 100);
      rows.push_back("row " + std::to_string(i) + " of the diagnostic list");
      ui.AddDiagnostic({std::string(), rows.back(), false});
      if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ui.Finish();
  }
  const std::vector<std::string> lines = ScreenLines(Written());
  EXPECT_EQ(lines, rows);
  // The bar was drawn in between, or the test proved nothing.
  EXPECT_NE(Written().find("%\x1b[K"), std::string::npos);
}

}  // namespace
}  // namespace qob::test
