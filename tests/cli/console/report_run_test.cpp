// What the console archiver reports, run as a program: a password that was asked for
// and not given, entries left out for want of one, damaged archives, and names that
// hold control characters.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/console/run_qob.h"
#include "tests/support/archive_builder.h"
#include "tests/support/program_bytes.h"

namespace qob::test {
namespace {

bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

constexpr const char* NO_ERRORS = "No errors found";

class ReportRunTest : public ::testing::Test {
 protected:
  ReportRunTest() { Dir.Write("docs/a.txt", "alpha"); }
  TempDir Dir;
};

// -p with no terminal takes the first line of stdin as the password (its line end, a
// CR too, is not part of it); no line, or an empty one, stops before anything is
// written: an archive the user asked to encrypt is never written in the clear.
TEST_F(ReportRunTest, PasswordForAddingComesFromStdinOrNothingIsWritten) {
  struct Case {
    const char* Input;
    int ExitCode;
  };
  const Case cases[] = {{"", 7}, {"\n", 7}, {"\r\n", 7}, {"s3cretpw\r\n", 0}, {"s3cretpw", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.Input)));
    std::filesystem::remove(Dir / "enc.qob");
    const QobRun add = RunQob(Dir, {"a", "-p", "enc.qob", "docs"}, c.Input);
    EXPECT_EQ(add.ExitCode, c.ExitCode) << add.Err;
    EXPECT_FALSE(Contains(add.Out + add.Err, "s3cretpw"));
    if (c.ExitCode != 0) {
      EXPECT_TRUE(Contains(add.Err, "No password given"));
      EXPECT_FALSE(std::filesystem::exists(Dir / "enc.qob"));
      continue;
    }
    // Encrypted: the listing marks the entry, and only the right password tests it.
    EXPECT_TRUE(Contains(RunQob(Dir, {"l", "enc.qob"}).Out, "*docs/a.txt"));
    const QobRun right = RunQob(Dir, {"t", "-p", "enc.qob"}, "s3cretpw\n");
    EXPECT_EQ(right.ExitCode, 0) << right.Err;
    EXPECT_TRUE(Contains(right.Out, NO_ERRORS));
    EXPECT_EQ(RunQob(Dir, {"t", "-p", "enc.qob"}, "wrong\n").ExitCode, 3);
  }
}

// Runs qob in the folder on a pseudo-terminal and types each answer once its password
// prompt is shown and the terminal's echo is off (typing earlier would be flushed by
// the prompt). Returns the exit status.
int RunQobOnTerminal(const TempDir& dir, std::vector<std::string> arguments,
                     const std::vector<std::string>& answers) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) ExecQobIn(dir, ".", std::move(arguments));
  if (child < 0) return -1;
  std::string shown;
  // Reads what the program wrote; false once it has closed the terminal.
  const auto readShown = [&] {
    char buffer[256];
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 10) <= 0) return true;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    shown.append(buffer, static_cast<std::size_t>(got));
    return true;
  };
  const auto prompts = [&] {
    std::size_t count = 0;
    for (std::size_t at = shown.find("password"); at != std::string::npos;
         at = shown.find("password", at + 1))
      ++count;
    return count;
  };
  for (std::size_t i = 0; i < answers.size(); ++i) {
    termios mode{};
    bool open = true;
    while (open && (prompts() <= i || (tcgetattr(master, &mode) == 0 && (mode.c_lflag & ECHO))))
      open = readShown();
    if (!open) break;
    const std::string line = answers[i] + "\n";
    if (write(master, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
  }
  while (readShown()) {
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// On a terminal the password for new encrypted data is typed twice, and two different
// answers write nothing.
TEST_F(ReportRunTest, OnATerminalANewPasswordIsTypedTwice) {
  EXPECT_EQ(RunQobOnTerminal(Dir, {"a", "-p", "differ.qob", "docs"}, {"one", "two"}), 7);
  EXPECT_FALSE(std::filesystem::exists(Dir / "differ.qob"));
  EXPECT_EQ(RunQobOnTerminal(Dir, {"a", "-p", "same.qob", "docs"}, {"one", "one"}), 0);
  EXPECT_EQ(RunQob(Dir, {"t", "-p", "same.qob"}, "one\n").ExitCode, 0);
}

// An encrypted archive tested or extracted without -p asks when it meets the first
// encrypted entry; with no terminal the answer is stdin's first line. Without one the
// encrypted entries are named, counted, and the run fails: nothing was tested.
TEST_F(ReportRunTest, EncryptedEntriesWithoutAPasswordAreReportedAndFail) {
  BuildArchive(Dir / "enc.qob", {{.Name = "plain.txt", .Data = "open"},
                                 {.Name = "one.txt", .Data = "first secret", .Password = "pw"},
                                 {.Name = "two.txt", .Data = "second secret", .Password = "pw"}});
  const QobRun given = RunQob(Dir, {"t", "enc.qob"}, "pw\n");
  EXPECT_EQ(given.ExitCode, 0) << given.Err;
  EXPECT_TRUE(Contains(given.Out, NO_ERRORS));

  for (const char* input : {"", "\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(input)));
    const QobRun test = RunQob(Dir, {"t", "enc.qob"}, input);
    EXPECT_EQ(test.ExitCode, 3);
    EXPECT_FALSE(Contains(test.Out, NO_ERRORS));
    EXPECT_TRUE(Contains(test.Err, "one.txt is encrypted and was skipped"));
    EXPECT_TRUE(Contains(test.Err, "two.txt is encrypted and was skipped"));
    EXPECT_TRUE(Contains(test.Err, "2 encrypted files skipped"));

    std::filesystem::remove_all(Dir / "out");
    const QobRun extract = RunQob(Dir, {"x", "enc.qob", "out/"}, input);
    EXPECT_EQ(extract.ExitCode, 3);
    EXPECT_TRUE(std::filesystem::exists(Dir / "out/plain.txt"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "out/one.txt"));
    EXPECT_FALSE(std::filesystem::exists(Dir / "out/two.txt"));
  }
}

// Ten entries, the second one's name length broken: the walk cannot go past it. Test
// and listing say so and fail; archives qob itself makes, with a recovery record, solid
// or in volumes, stay clean.
TEST_F(ReportRunTest, ADamagedArchiveIsNeverASuccessAndACleanOneStaysClean) {
  std::vector<BuildEntry> entries;
  for (int i = 0; i < 10; ++i) entries.push_back({.Name = "f" + std::to_string(i) + ".txt", .Data = "data"});
  BuildArchive(Dir / "clean.qob", entries);
  std::string archive = TempDir::Read(Dir / "clean.qob");
  // The name length sits 6 bytes before the name in a file header.
  archive.replace(archive.find("f1.txt") - 6, 2, "\xff\x7f");
  Dir.Write("damaged.qob", archive);

  const QobRun test = RunQob(Dir, {"t", "damaged.qob"});
  EXPECT_EQ(test.ExitCode, 3);
  EXPECT_FALSE(Contains(test.Out, NO_ERRORS));
  EXPECT_TRUE(Contains(test.Err, "Broken header at offset"));
  const QobRun list = RunQob(Dir, {"l", "damaged.qob"});
  EXPECT_EQ(list.ExitCode, 3);
  EXPECT_TRUE(Contains(list.Out, "f0.txt"));
  EXPECT_TRUE(Contains(list.Err, "Unexpected end of archive"));

  Dir.Write("docs/big.txt", std::string(40000, 'b') + std::string(40000, 'c'));
  const std::vector<std::vector<std::string>> switchSets = {{}, {"-rr"}, {"-s"}, {"-m0", "-v30k"}};
  for (std::size_t i = 0; i < switchSets.size(); ++i) {
    const std::string name = "made" + std::to_string(i) + ".qob";
    std::vector<std::string> add = {"a"};
    add.insert(add.end(), switchSets[i].begin(), switchSets[i].end());
    add.insert(add.end(), {name, "docs"});
    SCOPED_TRACE(::testing::PrintToString(add));
    const QobRun made = RunQob(Dir, add);
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    const QobRun clean = RunQob(Dir, {"t", name});
    EXPECT_EQ(clean.ExitCode, 0) << clean.Err;
    EXPECT_TRUE(Contains(clean.Out, NO_ERRORS));
    EXPECT_EQ(RunQob(Dir, {"l", name}).ExitCode, 0);
  }
}

// Every command that rewrites an archive meets one whose walk ends early: the second of
// three headers broken, or the last entry's data cut off. Each stops with 3 before it
// replaces anything, names the archive and points to repair, leaves its bytes as they
// were and leaves no work file or converted copy behind; repair still reads what is left.
TEST_F(ReportRunTest, ARewriteLeavesADamagedArchiveAsItIs) {
  BuildArchive(Dir / "clean.qob", {{.Name = "f0.txt", .Data = "zero"},
                                   {.Name = "f1.txt", .Data = "one"},
                                   {.Name = "f2.txt", .Data = std::string(100, '2')}});
  const std::string clean = TempDir::Read(Dir / "clean.qob");
  std::filesystem::remove(Dir / "clean.qob");
  std::string brokenHeader = clean;
  // The name length sits 6 bytes before the name in a file header.
  brokenHeader.replace(brokenHeader.find("f1.txt") - 6, 2, "\xff\x7f");
  struct Damage {
    const char* What;
    std::string Archive;
    const char* Reader;  // what the reader says where the walk ends
  };
  const Damage damages[] = {
      {"second header broken", brokenHeader, "Broken header at offset"},
      {"last entry's data cut", clean.substr(0, clean.size() - 10), "Unexpected end of archive"},
  };
  Dir.Write("new.txt", "new");
  Dir.Write("comment.txt", "comment");
  Dir.Write("basic.sfx", AsProgram(std::string(1500, 'M')));
  const std::vector<std::vector<std::string>> commands = {
      {"a", "damaged.qob", "new.txt"},
      {"d", "damaged.qob", "f2.txt"},
      {"c", "-zcomment.txt", "damaged.qob"},
      {"k", "damaged.qob"},
      {"rr", "damaged.qob"},
      {"sbasic.sfx", "damaged.qob"},
  };
  const auto filesInDir = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const Damage& damage : damages) {
    for (const std::vector<std::string>& command : commands) {
      SCOPED_TRACE(damage.What + (" " + ::testing::PrintToString(command)));
      Dir.Write("damaged.qob", damage.Archive);
      const std::vector<std::string> before = filesInDir();
      const QobRun run = RunQob(Dir, command);
      EXPECT_EQ(run.ExitCode, 3) << run.Err;
      EXPECT_TRUE(Contains(run.Err, damage.Reader)) << run.Err;
      EXPECT_TRUE(Contains(run.Err, "damaged.qob is damaged and was left as it is: repair it first (qob r)"))
          << run.Err;
      EXPECT_TRUE(TempDir::Read(Dir / "damaged.qob") == damage.Archive);
      EXPECT_EQ(filesInDir(), before);
    }
    SCOPED_TRACE(damage.What);
    const QobRun repair = RunQob(Dir, {"r", "damaged.qob"});
    EXPECT_EQ(repair.ExitCode, 0) << repair.Err;
    const QobRun listed = RunQob(Dir, {"l", "_reconst.qob"});
    EXPECT_TRUE(Contains(listed.Out, "f0.txt") && Contains(listed.Out, "f2.txt")) << listed.Out;
    std::filesystem::remove(Dir / "_reconst.qob");
  }
}

// Control characters in names reach the terminal escaped wherever a name is shown: the
// listing, the progress lines and the messages on stderr.
TEST_F(ReportRunTest, ControlCharactersInNamesAreShownEscaped) {
  const std::string title = "\x1b]0;owned\x07";
  BuildArchive(Dir / "evil.qob", {{.Name = title + "a.txt", .Data = "a"},
                                  {.Name = "fake\nqob: line.txt", .Data = "b", .WrongCrc = true},
                                  {.Name = "c1\xc2\x9b"
                                           "2J.txt",
                                   .Data = "c"},
                                  {.Name = "bad\xff.txt", .Data = "d"}});
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"l", "evil.qob"}, {"t", "evil.qob"}, {"x", "evil.qob", "out/"}}) {
    SCOPED_TRACE(command.front());
    const QobRun run = RunQob(Dir, command);
    const std::string shown = run.Out + run.Err;
    for (const char raw : {'\x1b', '\x07', '\xff'}) EXPECT_FALSE(Contains(shown, std::string(1, raw)));
    EXPECT_FALSE(Contains(shown, "\xc2\x9b"));
    EXPECT_FALSE(Contains(shown, "fake\n"));
    EXPECT_TRUE(Contains(shown, "\\x1B]0;owned\\x07a.txt"));
    EXPECT_TRUE(Contains(shown, "fake\\nqob: line.txt"));
    EXPECT_TRUE(Contains(shown, "c1\\u009B2J.txt"));
    EXPECT_TRUE(Contains(shown, "bad\\xFF.txt"));
  }
}

}  // namespace
}  // namespace qob::test
