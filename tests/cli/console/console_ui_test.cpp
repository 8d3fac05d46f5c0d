// The console's user interface in the process: what it prints, what it answers for the
// typed text of a prompt, and what it logs.

#include "cli/console_ui.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_table.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// Reads back what was written to a temporary stream.
std::string Contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  char buffer[4096];
  while (std::size_t got = std::fread(buffer, 1, sizeof buffer, file)) text.append(buffer, got);
  return text;
}

class ConsoleUiTest : public ::testing::Test {
 protected:
  ~ConsoleUiTest() override {
    std::fclose(Errors);
    if (Input >= 0) close(Input);
  }

  // A console whose prompts read the typed text (a terminal, as far as it knows).
  ConsoleUi Console(const std::string& typed, bool terminal = true, bool liveErrors = false,
                    bool outputIsTerminal = true) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    EXPECT_EQ(write(pipeEnds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    close(pipeEnds[1]);
    Input = pipeEnds[0];
    ConsoleStreams streams;
    streams.Input = Input;
    streams.InputIsTerminal = terminal;
    streams.Errors = Errors;
    streams.ErrorsIsTerminal = liveErrors;
    streams.OutputIsTerminal = outputIsTerminal;
    streams.Columns = 60;
    return ConsoleUi(Settings, streams, Dir / "state/qob.log");
  }

  TempDir Dir;
  SettingsStore Settings{Dir / "ambrix.ini"};
  std::FILE* Errors = std::tmpfile();
  int Input = -1;
};

TEST_F(ConsoleUiTest, OverwriteAnswersFromTheTypedLetters) {
  struct Case {
    std::string Typed;
    OverwriteButton Button;
    std::string NewName;
  };
  const std::vector<Case> cases = {
      {"y\n", OverwriteButton::Yes, ""},
      {"N\n", OverwriteButton::No, ""},
      {"a\n", OverwriteButton::YesToAll, ""},
      {"l\n", OverwriteButton::NoToAll, ""},
      {"c\n", OverwriteButton::Cancel, ""},
      {"what\n\n  y\n", OverwriteButton::Yes, ""},  // asked again until the answer is one of the letters
      {"r\nrenamed.txt\n", OverwriteButton::Rename, "renamed.txt"},
      {"r\n", OverwriteButton::Cancel, ""},  // the input ended before the new name
      {"", OverwriteButton::Cancel, ""},     // Ctrl+D
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    ConsoleUi ui = Console(c.Typed);
    const OverwriteReply reply = ui.ShowOverwriteDialog({.Name = "dir\\file.txt", .Replace = true});
    EXPECT_EQ(reply.Button, c.Button);
    EXPECT_EQ(reply.NewName, c.NewName);
    close(Input);
    Input = -1;
  }
  EXPECT_NE(Contents(Errors).find("Confirm file replace: dir/file.txt"), std::string::npos);
}

// The password is the one prompt that reads without a terminal: see
// CommandPasswordTest and ReportRunTest.
TEST_F(ConsoleUiTest, WithoutATerminalEveryPromptIsItsCancelOrNo) {
  ConsoleUi ui = Console("y\ny\ny\ny\n", false);
  EXPECT_EQ(ui.ShowOverwriteDialog({.Name = "f"}).Button, OverwriteButton::No);
  EXPECT_EQ(ui.ShowCreateVolumeDialog("arc.q01"), CreateVolumeButton::No);
  EXPECT_FALSE(ui.ShowInsertNextVolume("arc.q01"));
  EXPECT_FALSE(ui.AskYesNo("Sure?"));
  // Nothing was read: the input is still all there.
  char first = 0;
  EXPECT_EQ(read(Input, &first, 1), 1);
  EXPECT_EQ(first, 'y');
}

TEST_F(ConsoleUiTest, OtherPrompts) {
  ConsoleUi ui = Console("s3cret word\na\no\nr\nn\n");
  EXPECT_EQ(ui.ShowPasswordDialog("f.txt"), "s3cret word");
  EXPECT_EQ(ui.ShowCreateVolumeDialog("/x/arc.q01"), CreateVolumeButton::CreateAll);
  EXPECT_TRUE(ui.ShowInsertNextVolume("arc.q02"));
  EXPECT_TRUE(ui.ShowCannotCreateRetry("out.txt"));
  EXPECT_EQ(ui.ShowSuspiciousEntryDialog("\"e\""), SuspiciousButton::No);
  EXPECT_EQ(ui.ShowPasswordDialog("g.txt"), std::nullopt);
  const std::string shown = Contents(Errors);
  EXPECT_NE(shown.find("Enter password for f.txt: "), std::string::npos);
  EXPECT_NE(shown.find("arc.q01"), std::string::npos);
  EXPECT_EQ(shown.find("/x/"), std::string::npos);  // the volume prompt names the file only
}

TEST_F(ConsoleUiTest, DiagnosticsNameTheirArchiveAndReachTheLogWhenAsked) {
  ConsoleUi ui = Console("");
  ui.AddDiagnostic({"/a/arc.qob", "CRC failed", true});
  ui.AddDiagnostic({"", "Read error", true});
  ui.AddDiagnostic({"", "Input/output error", false});
  EXPECT_EQ(Contents(Errors), "/a/arc.qob: CRC failed\nRead error\nInput/output error\n");
  EXPECT_EQ(ui.NumberedRows(), 2u);
  EXPECT_EQ(TempDir::Read(Dir / "state/qob.log"), "");

  Settings.WriteNumber(SETTING_GENERAL_LOG, 1);
  ui.AddDiagnostic({"/a/arc.qob", "Unexpected end of archive", true});
  const std::string log = TempDir::Read(Dir / "state/qob.log");
  EXPECT_NE(log.find("/a/arc.qob"), std::string::npos);
  EXPECT_NE(log.find("Unexpected end of archive"), std::string::npos);
}

// Plain lines wherever stderr or stdout is not a terminal: a script that reads either
// gets no redraws.
TEST_F(ConsoleUiTest, PlainProgressIsOneLinePerArchiveAndFile) {
  for (const bool liveErrors : {false, true}) {
    std::rewind(Errors);
    ftruncate(fileno(Errors), 0);
    ConsoleUi ui = Console("", true, liveErrors, false);
    ui.ShowArchiveTitle("Testing arc.qob");
    ui.ShowArchiveTitle("Testing arc.qob");  // said by the front end and the operation alike
    ui.ShowFileAction("testing", "docs\\a.txt");
    ui.ShowFileAction("16 files found", "");
    ui.ShowStatus("Reading archive: 32 files read");
    ui.ShowFileAction("testing", "b.txt");
    ui.ShowArchiveTitle("Testing arc.qob");
    ui.Finish();
    EXPECT_EQ(Contents(Errors), "Testing arc.qob\n  testing docs/a.txt\n  testing b.txt\nTesting arc.qob\n");
  }
}

// Names from archives are shown with "/" in messages too; a message about the backslash
// character itself keeps it.
TEST_F(ConsoleUiTest, MessagesShowArchiveNamesWithSlashes) {
  ConsoleUi ui = Console("");
  ui.AddDiagnostic({"my\\arc.qob", "CRC failed in docs\\deep\\a.txt", true});
  ui.AddDiagnostic({"", Text(TXT_NAME_HOLDS_SEPARATOR, {"a\\b.txt"}), true});
  EXPECT_EQ(Contents(Errors),
            "my\\arc.qob: CRC failed in docs/deep/a.txt\n"
            "a\\b.txt: the name holds a \\, which separates folders inside archives: it is stored, but "
            "extracts as folders\n");
}

TEST_F(ConsoleUiTest, LiveProgressIsTakenAwayForMessagesAndAtTheEnd) {
  ConsoleUi ui = Console("", true, true);
  ui.ShowFileAction("extracting", "a.txt");
  ui.AddDiagnostic({"arc.qob", "CRC failed in a.txt", true});
  ui.Finish();
  // The message rings the bell, as a terminal may.
  EXPECT_EQ(Contents(Errors), "\rextracting a.txt\x1b[K\r\x1b[Karc.qob: CRC failed in a.txt\n\a");
}

TEST(ProgressLineTest, RedrawsInPlaceAtMostEveryInterval) {
  std::FILE* out = std::tmpfile();
  auto now = std::chrono::steady_clock::time_point();
  ProgressLine line(out, true, 40, [&] { return now; });
  line.Action("extracting", "docs\\a.txt");
  line.Percent(0);  // at once after the file's line: drawn with the next step
  now += ProgressLine::REDRAW_INTERVAL;
  line.Percent(42);
  line.Percent(43);  // too soon
  line.Percent(42);  // what is shown already
  now += ProgressLine::REDRAW_INTERVAL;
  line.Percent(250);
  line.Action("extracting", std::string(100, 'n') + ".txt");
  line.Clear();
  line.Clear();
  EXPECT_EQ(Contents(out),
            "\rextracting docs/a.txt\x1b[K"
            "\rextracting docs/a.txt  42%\x1b[K"
            "\rextracting docs/a.txt 100%\x1b[K"
            "\r..." +
                std::string(27, 'n') +
                ".txt\x1b[K"
                "\r\x1b[K");
  std::fclose(out);
}

TEST_F(ConsoleUiTest, TheBellRingsOnlyOnATerminalAndWhenTheSettingsAllow) {
  {
    ConsoleUi ui = Console("", true, false);
    ui.Sound(0);
    EXPECT_EQ(Contents(Errors).find('\a'), std::string::npos);
  }
  {
    ConsoleUi ui = Console("", true, true);
    ui.Sound(0);
    ui.Sound(1);  // within five seconds of the first
    const std::string shown = Contents(Errors);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\a'), 1);
  }
  Settings.WriteNumber(SETTING_GENERAL_SOUND, 0);
  ConsoleUi quiet = Console("", true, true);
  quiet.Sound(0);
  const std::string shown = Contents(Errors);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\a'), 1);  // still only the first console's
}

}  // namespace
}  // namespace qob::test
