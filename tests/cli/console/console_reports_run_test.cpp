// What the console archiver says at the end of a run and about each file it did not
// make, as a script sees it: files kept because they exist named and counted with exit
// code 1, outputs not made counted, one closing line on stderr (for the commands that
// rewrite an archive too), names with "/", data printed by "p" alone on stdout, -q, and
// no control characters in what goes to a pipe.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "cli/human_units.h"
#include "tests/cli/console/run_qob.h"
#include "tests/formats/external/reader_listing.h"
#include "tests/support/archive_builder.h"

namespace qob::test {
namespace {

bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

bool HasControlCharacters(const std::string& text) {
  return text.find('\r') != std::string::npos || text.find('\x1b') != std::string::npos;
}

class ConsoleReportsRunTest : public ::testing::Test {
 protected:
  ConsoleReportsRunTest() {
    Dir.Write("docs/a.txt", "alpha");
    Dir.Write("b.txt", "bravo!");
  }
  std::string Read(const std::string& name) const { return TempDir::Read(Dir / name); }
  TempDir Dir;
};

// A file that exists is kept, named as skipped and counted in the closing line, and the
// run ends with 1: whether no terminal was there to ask, -o- said so, or the archive
// holds the name twice.
TEST_F(ConsoleReportsRunTest, FilesKeptBecauseTheyExistAreNamedAndEndTheRunWithOne) {
  BuildArchive(Dir / "arc.qob",
               {{.Name = "docs\\a.txt", .Data = "new alpha"}, {.Name = "b.txt", .Data = "new b"}});
  BuildArchive(Dir / "twice.qob", {{.Name = "c.txt", .Data = "first"}, {.Name = "c.txt", .Data = "second"}});
  Dir.Write("a.txt", "kept");
  struct Case {
    std::vector<std::string> Arguments;
    std::vector<std::string> SkippedNames;
    std::string Summary;
  };
  const std::vector<Case> cases = {
      {{"x", "arc.qob"}, {"docs/a.txt", "b.txt"}, "Extracted 0 files, 0 B in "},
      {{"x", "-o-", "arc.qob"}, {"docs/a.txt", "b.txt"}, "Extracted 0 files, 0 B in "},
      {{"e", "-o-", "arc.qob", "docs/a.txt"}, {"a.txt"}, "Extracted 0 files, 0 B in "},
      {{"x", "twice.qob"}, {"c.txt"}, "Extracted 1 file, 5 B in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Arguments));
    std::filesystem::remove(Dir / "c.txt");
    const QobRun run = RunQob(Dir, c.Arguments);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    for (const std::string& name : c.SkippedNames)
      EXPECT_TRUE(Contains(run.Err, name + " exists and was skipped")) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Summary)) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "; " + std::to_string(c.SkippedNames.size()) + " skipped\n")) << run.Err;
    EXPECT_EQ(run.Out, "");
  }
  EXPECT_EQ(Read("docs/a.txt"), "alpha");
  EXPECT_EQ(Read("a.txt"), "kept");
  EXPECT_EQ(Read("c.txt"), "first");
  // -o+ replaces them: a plain success.
  const QobRun replaced = RunQob(Dir, {"x", "-o+", "arc.qob"});
  EXPECT_EQ(replaced.ExitCode, 0) << replaced.Err;
  EXPECT_FALSE(Contains(replaced.Err, "skipped"));
  EXPECT_EQ(Read("docs/a.txt"), "new alpha");
}

// An output that cannot be made is counted apart from other errors.
TEST_F(ConsoleReportsRunTest, OutputsNotMadeAreCountedApartFromOtherErrors) {
  // A file where the output needs a folder.
  BuildArchive(Dir / "arc.qob", {{.Name = "in\\blocked", .Data = "x"}, {.Name = "ok.txt", .Data = "fine"}});
  Dir.Write("out/in", "a file");
  const QobRun run = RunQob(Dir, {"x", "arc.qob", "out/"});
  EXPECT_EQ(run.ExitCode, 1) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "Extracted 1 file, 4 B in ")) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "; 1 not created\n")) << run.Err;
}

// Each command ends with one line on stderr; stdout holds only what was asked for; -q
// leaves errors, warnings and the exit code as they are and drops everything else.
TEST_F(ConsoleReportsRunTest, OneClosingLineOnStderrAndQuietKeepsOnlyWarnings) {
  const QobRun add = RunQob(Dir, {"a", "-m0", "arc.qob", "docs", "b.txt"});
  ASSERT_EQ(add.ExitCode, 0) << add.Err;
  EXPECT_TRUE(
      std::regex_search(add.Err, std::regex("\nAdded 2 files, 11 B to [0-9.]+ [KM]?B \\([0-9]+ %\\) in "
                                            "[0-9.]+ s\n$")))
      << add.Err;
  EXPECT_EQ(add.Out, "");
  // Data that packing would enlarge is stored: what was thrown away is not counted.
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  Dir.Write("noise.bin", noise);
  const QobRun stored = RunQob(Dir, {"a", "-m3", "noise.qob", "noise.bin"});
  EXPECT_TRUE(Contains(stored.Err, "\nAdded 1 file, 4.0 KB to 4.0 KB (100 %) in ")) << stored.Err;
  const QobRun test = RunQob(Dir, {"t", "arc.qob"});
  EXPECT_EQ(test.ExitCode, 0);
  EXPECT_TRUE(std::regex_search(test.Err, std::regex("\nTested 2 files, 11 B in [0-9.]+ s: all OK\n$")))
      << test.Err;
  const QobRun extract = RunQob(Dir, {"x", "arc.qob", "copy/"});
  EXPECT_EQ(extract.ExitCode, 0);
  EXPECT_TRUE(std::regex_search(extract.Err, std::regex("\nExtracted 2 files, 11 B in [0-9.]+ s\n$")))
      << extract.Err;
  EXPECT_EQ(extract.Out, "");
  // A pipe gets one plain line per file.
  EXPECT_TRUE(Contains(extract.Err, "  extracting docs/a.txt\n")) << extract.Err;
  for (const QobRun& run : {add, test, extract}) EXPECT_FALSE(HasControlCharacters(run.Err)) << run.Err;

  const std::vector<std::vector<std::string>> quiet = {
      {"a", "-q", "q.qob", "docs"}, {"x", "-q", "q.qob", "q/"}, {"t", "-q", "q.qob"}};
  for (const std::vector<std::string>& arguments : quiet) {
    const QobRun run = RunQob(Dir, arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "") << arguments.front();
  }
  const QobRun kept = RunQob(Dir, {"x", "-q", "q.qob", "q/"});
  EXPECT_EQ(kept.ExitCode, 1);
  EXPECT_TRUE(std::regex_match(kept.Err, std::regex("q/+docs/a.txt exists and was skipped\n"))) << kept.Err;
}

// Entry names are shown as the user knows them, in errors as in per-file lines.
TEST_F(ConsoleReportsRunTest, EntryNamesAreShownWithSlashes) {
  BuildArchive(Dir / "bad.qob", {{.Name = "docs\\deep\\a.txt", .Data = "alpha", .WrongCrc = true}});
  const QobRun run = RunQob(Dir, {"t", "bad.qob"});
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_TRUE(Contains(run.Err, "CRC failed in docs/deep/a.txt")) << run.Err;
  EXPECT_FALSE(Contains(run.Err, "docs\\deep")) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "Tested 1 file, 5 B in ")) << run.Err;
  EXPECT_TRUE(Contains(run.Err, "; 1 error\n")) << run.Err;
}

// "p" writes the entries' bytes, and nothing else, to stdout, in archive order;
// messages stay on stderr, and an encrypted entry's password still comes from stdin.
TEST_F(ConsoleReportsRunTest, PrintWritesOnlyTheDataToStdout) {
  std::string binary;
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  binary += "\r\n\x1b[2J\n";
  BuildArchive(Dir / "arc.qob", {{.Name = "docs\\bin", .Data = binary, .Compressed = true},
                                 {.Name = "docs\\t.txt", .Data = "text\n"},
                                 {.Name = "other.txt", .Data = "no"}});
  const QobRun all = RunQob(Dir, {"p", "arc.qob", "docs/*"});
  EXPECT_EQ(all.ExitCode, 0) << all.Err;
  EXPECT_EQ(all.Out, binary + "text\n");
  EXPECT_TRUE(Contains(all.Err, "docs/bin")) << all.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir / "docs/bin"));

  BuildArchive(Dir / "enc.qob", {{.Name = "s.txt", .Data = "secret data", .Password = "pw"}});
  const QobRun encrypted = RunQob(Dir, {"p", "-p", "-q", "enc.qob"}, "pw\n");
  EXPECT_EQ(encrypted.ExitCode, 0) << encrypted.Err;
  EXPECT_EQ(encrypted.Out, "secret data");
  EXPECT_EQ(encrypted.Err, "");

  BuildArchive(Dir / "bad.qob", {{.Name = "b.txt", .Data = "damaged", .WrongCrc = true}});
  const QobRun bad = RunQob(Dir, {"p", "bad.qob"});
  EXPECT_EQ(bad.ExitCode, 3);
  EXPECT_TRUE(Contains(bad.Err, "CRC failed in b.txt")) << bad.Err;
}

// The commands that rewrite an archive as a whole end with a line saying what they
// wrote, with the sizes the file really had before and after; -q silences it.
TEST_F(ConsoleReportsRunTest, CommandsThatRewriteTheArchiveSayWhatTheyWrote) {
  ASSERT_EQ(RunQob(Dir, {"a", "arc.qob", "docs", "b.txt"}).ExitCode, 0);
  ASSERT_EQ(RunQob(Dir, {"a", "two.qob", "docs", "b.txt"}).ExitCode, 0);
  ASSERT_EQ(CommandOutput("cd '" + Dir.Path().string() + "' && zip -q z.zip b.txt docs/a.txt && echo ok"),
            "ok\n");
  Dir.Write("note.txt", "a comment");
  const auto size = [&](const std::string& name) {
    return ShortSize(static_cast<std::int64_t>(std::filesystem::file_size(Dir / name)));
  };
  // The line that ends stderr.
  const auto lastLine = [](const QobRun& run) {
    std::string text = run.Err;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
  };

  std::string before = size("arc.qob");
  const QobRun deleted = RunQob(Dir, {"d", "arc.qob", "b.txt"});
  EXPECT_EQ(deleted.ExitCode, 0) << deleted.Err;
  EXPECT_TRUE(
      std::regex_match(lastLine(deleted), std::regex("Deleted 1 file, 6 B from .*arc\\.qob: " + before +
                                                     " → " + size("arc.qob") + " in [0-9.]+ s")))
      << deleted.Err;
  before = size("z.zip");
  const QobRun zipDeleted = RunQob(Dir, {"d", "z.zip", "docs/a.txt"});
  EXPECT_EQ(zipDeleted.ExitCode, 0) << zipDeleted.Err;
  EXPECT_TRUE(std::regex_match(
      lastLine(zipDeleted),
      std::regex("Deleted 1 file, 5 B from .*z\\.zip: " + before + " → " + size("z.zip") + " in [0-9.]+ s")))
      << zipDeleted.Err;
  const QobRun emptied = RunQob(Dir, {"d", "two.qob", "*"});
  EXPECT_EQ(emptied.ExitCode, 0) << emptied.Err;
  EXPECT_TRUE(std::regex_match(
      lastLine(emptied),
      std::regex("Deleted 2 files, 11 B: nothing was left in .*two\\.qob, so it was removed")))
      << emptied.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir / "two.qob"));

  const QobRun commented = RunQob(Dir, {"c", "-znote.txt", "arc.qob"});
  EXPECT_EQ(commented.ExitCode, 0) << commented.Err;
  EXPECT_TRUE(std::regex_match(lastLine(commented), std::regex("Comment of .*arc\\.qob set: 9 B")))
      << commented.Err;
  const QobRun written = RunQob(Dir, {"cw", "arc.qob", "out.txt"});
  EXPECT_EQ(written.ExitCode, 0) << written.Err;
  EXPECT_TRUE(
      std::regex_match(lastLine(written), std::regex("Comment of .*arc\\.qob written to out\\.txt: 9 B")))
      << written.Err;
  EXPECT_EQ(Read("out.txt"), "a comment");

  before = size("arc.qob");
  const QobRun protectedRun = RunQob(Dir, {"rr", "arc.qob"});
  EXPECT_EQ(protectedRun.ExitCode, 0) << protectedRun.Err;
  EXPECT_TRUE(
      std::regex_match(lastLine(protectedRun), std::regex("Recovery record added to .*arc\\.qob: " + before +
                                                          " → " + size("arc.qob") + " in [0-9.]+ s")))
      << protectedRun.Err;
  const QobRun repaired = RunQob(Dir, {"r", "arc.qob", "fixed/"});
  EXPECT_EQ(repaired.ExitCode, 0) << repaired.Err;
  EXPECT_TRUE(
      std::regex_match(lastLine(repaired), std::regex("Repaired .*arc\\.qob into .*fixed/+_recover\\.qob, " +
                                                      size("fixed/_recover.qob") + " in [0-9.]+ s")))
      << repaired.Err;
  const QobRun locked = RunQob(Dir, {"k", "arc.qob"});
  EXPECT_EQ(locked.ExitCode, 0) << locked.Err;
  EXPECT_TRUE(std::regex_match(lastLine(locked), std::regex("Locked .*arc\\.qob"))) << locked.Err;

  ASSERT_EQ(RunQob(Dir, {"a", "q.qob", "b.txt"}).ExitCode, 0);
  const QobRun quiet = RunQob(Dir, {"d", "-q", "q.qob", "b.txt"});
  EXPECT_EQ(quiet.ExitCode, 0);
  EXPECT_EQ(quiet.Err, "");
  for (const QobRun& run : {deleted, zipDeleted, commented, written, protectedRun, locked})
    EXPECT_EQ(run.Out, "");
}

}  // namespace
}  // namespace qob::test
