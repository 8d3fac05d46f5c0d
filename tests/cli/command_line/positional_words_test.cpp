// The words that are not switches: command, archive, destination and file arguments,
// list files, and the commands as the operations receive them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/command_line/test_helpers.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using test::Converted;
using test::Messages;
using test::ParseAndConvert;
using Words = std::vector<std::string>;

const std::string kArchive = "/nonexistent-qob-test/arc.qob";

TEST(PositionalWordsTest, AWordAloneIsAnArchiveToOpenAndTwoAreCommandAndArchive) {
  // A lone word is taken as an archive to open: there is no command and there are no file
  // arguments.
  const ParsedCommandLine alone = ParseCommandLine({kArchive}, std::nullopt);
  EXPECT_TRUE(alone.Errors.empty());
  EXPECT_EQ(alone.Record.ArchiveName, kArchive);
  EXPECT_EQ(alone.Record.Command, "");
  EXPECT_TRUE(alone.Record.FileArguments.empty());

  // The command is upper-cased to "X". The relative archive path is made absolute with "sub/.."
  // resolved, and the mask "*.*" becomes "*".
  const ParsedCommandLine relative =
      ParseCommandLine({"x", "sub/../rel/arc.qob", "*.*", "b.txt"}, std::nullopt);
  EXPECT_TRUE(relative.Errors.empty());
  EXPECT_EQ(relative.Record.Command, "X");
  // A full path, so that changing into the destination folder keeps the archive.
  EXPECT_EQ(relative.Record.ArchiveName, (std::filesystem::current_path() / "rel/arc.qob").string());
  EXPECT_EQ(relative.Record.FileArguments, (Words{"*", "b.txt"}));

  // "." asks for the archive; it is neither completed nor made a full path.
  EXPECT_EQ(ParseCommandLine({"a", ".", "f.txt"}, std::nullopt).Record.ArchiveName, ".");
}

TEST(PositionalWordsTest, NewArchivesWithoutFolderGoToTheDefaultFolderOfAddingCommands) {
  test::TempDir dir;
  // The settings give a default folder. Archive names without a folder part under the adding
  // commands "a" and "M" go there, after completion, as "new" becomes new.qob. A name with a
  // folder part, or any name under "x", stays relative to the working directory.
  const CommandLineSettings settings{dir.Path().string()};
  const std::string cwd = std::filesystem::current_path().string();
  struct Case {
    Words words;
    std::string archive;
  };
  const Case cases[] = {
      {{"a", "new"}, dir / "new.qob"},
      {{"M", "new.zip"}, dir / "new.zip"},
      {{"a", "sub/new.qob"}, cwd + "/sub/new.qob"},
      {{"x", "new.qob"}, cwd + "/new.qob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(ParseCommandLine(c.words, std::nullopt, settings).Record.ArchiveName, c.archive);
  }
}

TEST(PositionalWordsTest, ExtractingCommandsRecogniseTheDestinationFolder) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "out");
  std::filesystem::create_directories(dir.Path() / "other");
  const std::string out = dir / "out";
  const std::string other = dir / "other";
  struct Case {
    Words words;
    std::string destination;
    Words files;
  };
  // A word ending in a separator is the destination with the separator removed, and the last such
  // word wins. When no file arguments remain, "*" is filled in. An existing folder named without a
  // separator counts only as the first such word; later ones, "missing" and "." stay file
  // arguments.
  const Case cases[] = {
      {{"x", kArchive, "dest/"}, "dest", {"*"}},
      {{"e", kArchive, "a.txt", "dest\\"}, "dest", {"a.txt"}},
      {{"x", kArchive, "one/", "two/"}, "two", {"*"}},
      // A root keeps its separator.
      {{"x", kArchive, "/"}, "/", {"*"}},
      {{"x", kArchive, "C:\\"}, "C:\\", {"*"}},
      // An existing folder is the destination without a separator, but only the first.
      {{"X", kArchive, out}, out, {"*"}},
      {{"x", kArchive, out, other}, out, {other}},
      {{"x", kArchive, "missing"}, "", {"missing"}},
      {{"x", kArchive, "."}, "", {"."}},
      // Other commands take such words as file arguments.
      {{"t", kArchive, "dest/"}, "", {"dest/"}},
      {{"a", kArchive, out}, "", {out}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const ParsedCommandLine parsed = ParseCommandLine(c.words, std::nullopt);
    EXPECT_TRUE(parsed.Errors.empty());
    EXPECT_EQ(parsed.Record.DestinationFolder, c.destination);
    EXPECT_EQ(parsed.Record.FileArguments, c.files);
  }
}

TEST(PositionalWordsTest, ListFilesAddTheirLines) {
  test::TempDir dir;
  // The list mixes CRLF and LF endings and has an empty line, a whitespace-only line, trailing
  // spaces and a tab, and no final newline. Only the three names survive, trimmed at the end.
  const std::string list = dir.Write("names.lst", "first.txt\r\n\r\n  \nsecond file.txt \t\nlast.txt");
  const std::string masks = dir.Write("masks.lst", "*.tmp\r\nbuild/*\n");
  // A file whose name begins with "@" is a file argument, not a list.
  const std::string atFile = dir.Write("@literal.txt", "");

  // The list's lines take the place of the "@" word, before "extra.txt". "-x@" reads masks from a
  // file the same way, and they come before the later "-x*.bak".
  const ParsedCommandLine parsed = ParseCommandLine(
      {"a", kArchive, "@" + list, "extra.txt", atFile, "-x@" + masks, "-x*.bak"}, std::nullopt);
  EXPECT_EQ(Messages(parsed), Words{});
  EXPECT_EQ(parsed.Record.FileArguments,
            (Words{"first.txt", "second file.txt", "last.txt", "extra.txt", atFile}));
  EXPECT_EQ(parsed.Record.ExclusionMasks, (Words{"*.tmp", "build/*", "*.bak"}));
}

TEST(PositionalWordsTest, AListFileThatCannotBeReadIsAnOpenError) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.Path() / "folder.lst");
  // A list file that is absent, or that is a folder, gives exactly one error with the exit code
  // for open failures.
  for (const std::string& word :
       {"@" + (dir / "missing.lst"), "-x@" + (dir / "missing.lst"), "@" + (dir / "folder.lst")}) {
    SCOPED_TRACE(word);
    const ParsedCommandLine parsed = ParseCommandLine({"x", kArchive, word}, std::nullopt);
    ASSERT_EQ(parsed.Errors.size(), 1u);
    // The name shown is the word after its first "@", so "-x@" is stripped along with "@".
    EXPECT_TRUE(parsed.Errors[0].Message.starts_with("Cannot open " + word.substr(word.find('@') + 1) + ": "))
        << parsed.Errors[0].Message;
    EXPECT_EQ(parsed.ExitCode, EXIT_OPEN);
  }
}

TEST(PositionalWordsTest, EveryCommandReachesTheOperationAsItsKind) {
  struct Case {
    Words words;
    CommandKind command;  // CommandData::Command
    std::function<void(const Converted&)> check;
  };
  const auto nothing = [](const Converted&) {};
  // "a" with no files gets the mask "*". "f" and "U" are add commands with a flag set. "rr"
  // without a number leaves the sector count at -1 unless "-rr2" sets it, and "Rr5" takes 5 from
  // the command word itself. "sMy.Sfx" takes its module from the command word, case kept, over the
  // -sfx switch, and is recorded as "S".
  const Case cases[] = {
      {{"a", kArchive},
       CommandKind::Add,
       [](const Converted& c) { EXPECT_EQ(c.Cmd.FileMasks.All(), Words{"*"}); }},
      {{"f", kArchive}, CommandKind::Add, [](const Converted& c) { EXPECT_EQ(c.Cmd.FreshenOnly, 1); }},
      {{"U", kArchive}, CommandKind::Add, [](const Converted& c) { EXPECT_EQ(c.Cmd.UpdateOnly, 1); }},
      {{"m", kArchive, "a.txt"},
       CommandKind::Move,
       [](const Converted& c) { EXPECT_EQ(c.Cmd.FileMasks.All(), Words{"a.txt"}); }},
      {{"e", kArchive}, CommandKind::Extract, nothing},
      {{"x", kArchive}, CommandKind::ExtractWithPaths, nothing},
      {{"t", kArchive}, CommandKind::Test, nothing},
      {{"d", kArchive, "old.txt"}, CommandKind::Delete, nothing},
      {{"c", kArchive, "-znote.txt"},
       CommandKind::Comment,
       [](const Converted& c) { EXPECT_EQ(c.Cmd.CommentFile, "znote.txt"); }},
      {{"cw", kArchive, "comment.txt"},
       CommandKind::WriteComment,
       [](const Converted& c) { EXPECT_EQ(c.Cmd.FileMasks.All(), Words{"comment.txt"}); }},
      {{"k", kArchive}, CommandKind::Lock, nothing},
      {{"r", kArchive}, CommandKind::Repair, nothing},
      {{"rr", kArchive},
       CommandKind::RecoveryRecord,
       [](const Converted& c) { EXPECT_EQ(c.Cmd.RecoverySectors, -1); }},
      {{"rr", kArchive, "-rr2"},
       CommandKind::RecoveryRecord,
       [](const Converted& c) { EXPECT_EQ(c.Cmd.RecoverySectors, 2); }},
      {{"Rr5", kArchive},
       CommandKind::RecoveryRecord,
       [](const Converted& c) { EXPECT_EQ(c.Cmd.RecoverySectors, 5); }},
      {{"s", kArchive},
       CommandKind::Sfx,
       [](const Converted& c) {
         EXPECT_EQ(c.Cmd.SfxWanted, 1);
         EXPECT_EQ(c.Cmd.SfxModule, "");
       }},
      {{"sMy.Sfx", kArchive, "-sfxother.sfx"},
       CommandKind::Sfx,
       [](const Converted& c) {
         EXPECT_EQ(c.Parsed.Record.Command, "S");
         EXPECT_EQ(c.Cmd.SfxModule, "My.Sfx");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const Converted converted = ParseAndConvert(c.words);
    EXPECT_EQ(Messages(converted.Parsed), Words{});
    EXPECT_EQ(converted.Cmd.Command, c.command);
    EXPECT_EQ(converted.Cmd.ArchiveName, kArchive);
    c.check(converted);
  }
}

TEST(PositionalWordsTest, UnknownCommandsAndCommandsWithoutTheirNamesAreRefused) {
  // Each is shown as it was typed.
  for (const std::string command : {"dx", "Ext", "q", "rr9", "RR0", "cx", "add"}) {
    SCOPED_TRACE(command);
    const ParsedCommandLine parsed = ParseCommandLine({command, kArchive}, std::nullopt);
    EXPECT_EQ(Messages(parsed), Words{"Unknown command \"" + command + "\""});
    EXPECT_EQ(parsed.ExitCode, EXIT_USER_ERROR);
  }
  // Deleting everything, or writing the comment to a file named "*", is never meant.
  for (const std::string command : {"d", "cw"}) {
    SCOPED_TRACE(command);
    const ParsedCommandLine parsed = ParseCommandLine({command, kArchive}, std::nullopt);
    EXPECT_EQ(Messages(parsed), Words{"No files selected. You need to select files for this operation"});
    EXPECT_EQ(parsed.ExitCode, EXIT_USER_ERROR);
    EXPECT_TRUE(parsed.Record.FileArguments.empty());
  }
}

}  // namespace
}  // namespace qob
