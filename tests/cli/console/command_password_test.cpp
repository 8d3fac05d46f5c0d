// The password that -p without a value asks for, answered on what the console takes for
// a terminal: typed twice for new encrypted data, never empty.

#include "cli/command_password.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// Each case feeds typed lines through a pipe marked as a terminal, then checks the exit code, the
// stored password and what was written to the error stream.
TEST(CommandPasswordTest, NewDataIsTypedTwiceAndNothingEmptyIsTaken) {
  struct Case {
    const char* Label;
    std::string Typed;
    bool NewData;
    int ExitCode;
    std::string Password;  // kept on success
    const char* Message;   // said on failure
  };
  const Case cases[] = {
      {"same twice", "pw 1\npw 1\n", true, 0, "pw 1", nullptr},
      {"different", "pw 1\npw 2\n", true, 7, "", "Passwords do not match"},
      {"second missing", "pw 1\n", true, 7, "", "Passwords do not match"},
      {"once for reading", "pw 1\nnot read\n", false, 0, "pw 1", nullptr},
      {"empty line", "\n\n", true, 7, "", "No password given"},
      {"end of input", "", false, 7, "", "No password given"},
      {"too long", std::string(128, 'p') + "\n", false, 7, "", "Password is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    TempDir dir;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], c.Typed.data(), c.Typed.size()), static_cast<ssize_t>(c.Typed.size()));
    // The whole answer is written and the write end closed before asking, so the reader sees end
    // of input once the typed lines run out, as in the missing second line and empty input cases.
    close(ends[1]);
    std::FILE* errors = std::tmpfile();
    ConsoleStreams streams;
    streams.Input = ends[0];
    // Marked as a terminal, the pipe is asked the way an interactive console would be.
    streams.InputIsTerminal = true;
    streams.Errors = errors;
    const SettingsStore settings(dir / "ambrix.ini");
    ConsoleUi ui(settings, streams, std::nullopt);

    CommandLineRecord record;
    record.ArchiveName = "arc.qob";
    record.AskPassword = true;
    // With NewData false only one line is read, so the second line is left over.
    EXPECT_EQ(AskCommandPassword(record, ui, c.NewData), c.ExitCode);
    EXPECT_EQ(record.Password, c.Password);

    std::rewind(errors);
    std::string shown(4096, '\0');
    // Up to 4096 bytes of the error stream are read back to search for the message.
    shown.resize(std::fread(shown.data(), 1, shown.size(), errors));
    if (c.Message) {
      EXPECT_NE(shown.find(c.Message), std::string::npos) << shown;
    }
    EXPECT_EQ(shown.find("pw 1"), std::string::npos);  // never echoed
    std::fclose(errors);
    close(ends[0]);
  }
}

}  // namespace
}  // namespace qob::test
