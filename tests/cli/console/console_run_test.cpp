// The console archiver run as a program: its exit status, what it writes and what it
// leaves on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/format/archive_header.h"
#include "archive/format/block_constants.h"
#include "archive/format/comment_block.h"
#include "core/settings/settings_store.h"
#include "tests/cli/console/run_qob.h"
#include "tests/support/archive_builder.h"

namespace qob::test {
namespace {

bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

// Gives the archive at path (as BuildArchive writes it: marker, plain archive header)
// a stored archive comment.
void AddArchiveComment(const std::string& path, const std::string& text) {
  const std::string archive = TempDir::Read(path);
  ArchiveHeader header;
  const CommentBlock comment = MakeStoredComment(text);
  const auto bytes = EncodeArchiveHeader(header, &comment);
  ASSERT_TRUE(bytes.has_value());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << archive.substr(0, MARKER_SIZE) << std::string(bytes->begin(), bytes->end())
      << archive.substr(MARKER_SIZE + ARCHIVE_HEADER_SIZE);
}

class ConsoleRunTest : public ::testing::Test {
 protected:
  ConsoleRunTest() {
    Dir.Write("docs/a.txt", "alpha");
    Dir.Write("docs/sub/numbers.txt", std::string(50000, '7'));
  }
  TempDir Dir;
};

// Which files an add takes without and with the recursion switches: a folder named on
// the command line comes with everything below it unless -r- says otherwise, and a
// wildcard mask of the command stays in its folder unless -r says otherwise.
TEST_F(ConsoleRunTest, NamedFoldersComeWithTheirSubfolders) {
  Dir.Write("top.txt", "top");
  struct Case {
    std::vector<std::string> Arguments;
    bool HasNested;
    const char* Absent;  // a name that must not be listed, or nullptr
  };
  const Case cases[] = {
      {{"a", "c1.qob", "docs"}, true, nullptr},
      {{"a", "-r-", "c2.qob", "docs"}, false, nullptr},
      {{"a", "c3.qob", "*.txt"}, false, "docs/a.txt"},
      {{"a", "-r", "c4.qob", "*.txt"}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments[c.Arguments.size() - 2] + " " + c.Arguments.back());
    QobRun add = RunQob(Dir, c.Arguments);
    ASSERT_EQ(add.ExitCode, 0) << add.Err;
    QobRun list = RunQob(Dir, {"l", c.Arguments[c.Arguments.size() - 2]});
    EXPECT_EQ(Contains(list.Out, "docs/sub/numbers.txt"), c.HasNested) << list.Out;
    if (c.Absent) {
      EXPECT_FALSE(Contains(list.Out, c.Absent)) << list.Out;
    }
  }
}

TEST_F(ConsoleRunTest, AddListTestAndExtractRoundTrip) {
  QobRun add = RunQob(Dir, {"a", "-r", "backup", "docs"});
  ASSERT_EQ(add.ExitCode, 0) << add.Err;
  // The default extension completes a name without one.
  ASSERT_TRUE(std::filesystem::exists(Dir / "backup.qob"));
  EXPECT_TRUE(Contains(add.Err, "adding docs/sub/numbers.txt"));

  QobRun list = RunQob(Dir, {"l", "backup.qob"});
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  EXPECT_TRUE(Contains(list.Out, "docs/sub/numbers.txt"));
  EXPECT_TRUE(Contains(list.Out, "50000"));
  EXPECT_TRUE(Contains(list.Out, "in 2 files"));

  QobRun test = RunQob(Dir, {"t", "backup.qob"});
  EXPECT_EQ(test.ExitCode, 0) << test.Err;
  EXPECT_EQ(test.Out, "No errors found during test operation\n");

  // The destination is made with its missing parents; the current folder stays as it is.
  QobRun extract = RunQob(Dir, {"x", "backup.qob", "restored/here/"});
  EXPECT_EQ(extract.ExitCode, 0) << extract.Err;
  EXPECT_EQ(TempDir::Read(Dir / "restored/here/docs/a.txt"), "alpha");
  EXPECT_EQ(TempDir::Read(Dir / "restored/here/docs/sub/numbers.txt"), std::string(50000, '7'));

  // Without paths, and only what the masks name.
  QobRun flat = RunQob(Dir, {"e", "backup.qob", "*.txt", "flat/"});
  EXPECT_EQ(flat.ExitCode, 0) << flat.Err;
  EXPECT_EQ(TempDir::Read(Dir / "flat/numbers.txt"), std::string(50000, '7'));
  EXPECT_EQ(TempDir::Read(Dir / "flat/a.txt"), "alpha");
  EXPECT_FALSE(std::filesystem::exists(Dir / "flat/docs"));
}

// The number of compressing threads changes how an add runs, never what it writes.
TEST_F(ConsoleRunTest, EveryThreadCountWritesTheSameArchive) {
  for (int i = 0; i < 12; ++i)
    Dir.Write("docs/many/" + std::to_string(i) + ".txt",
              std::string(3000 + 500 * i, static_cast<char>('a' + i)));
  const std::vector<std::vector<std::string>> runs = {{"-mt1"}, {"-mt2"}, {"-mt5"}, {}};
  std::vector<std::string> archives;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string name = "arc" + std::to_string(i) + ".qob";
    std::vector<std::string> arguments = {"a", "-r", "-m3"};
    arguments.insert(arguments.end(), runs[i].begin(), runs[i].end());
    arguments.insert(arguments.end(), {name, "docs"});
    const QobRun add = RunQob(Dir, arguments);
    ASSERT_EQ(add.ExitCode, 0) << add.Err;
    archives.push_back(TempDir::Read(Dir / name));
  }
  for (std::size_t i = 1; i < archives.size(); ++i) EXPECT_TRUE(archives[i] == archives[0]) << i;
  EXPECT_EQ(RunQob(Dir, {"t", "arc0.qob"}).ExitCode, 0);
}

TEST_F(ConsoleRunTest, ExitStatusTellsWhatWentWrong) {
  BuildArchive(Dir / "secret.qob",
               {{.Name = "s.txt", .Data = "classified", .Compressed = true, .Password = "right"}});
  BuildArchive(Dir / "good.qob", {{.Name = "g.txt", .Data = "good"}});
  Dir.Write("notes.txt", "not an archive");
  struct Case {
    std::vector<std::string> Arguments;
    int ExitCode;
    std::string Message;
  };
  const std::vector<Case> cases = {
      {{"t", "-pright", "secret.qob"}, 0, ""},
      {{"t", "-pwrong", "secret.qob"}, 3, "wrong password"},
      {{"x", "-pwrong", "secret.qob", "out/"}, 3, "wrong password"},
      // No password on stdin: the encrypted entry is named as skipped, and that is no success.
      {{"t", "secret.qob"}, 3, "s.txt is encrypted and was skipped"},
      {{"t", "missing.qob"}, 6, "Cannot open"},
      {{"x", "-y", "missing.qob"}, 6, "Cannot open"},
      {{"t", "notes.txt"}, 2, "notes.txt: The archive either in unknown format or damaged"},
      {{"t", "*.zip"}, 1, "No archives found"},
      {{"t", "g*.qob"}, 0, ""},
      {{"t", "good.qob", "nothing-like-this"}, 1, "No files to extract"},
      {{"d", "good.qob", "nothing-like-this"}, 1, "No files to delete"},
      {{"k", "notes.txt"}, 2, "notes.txt: The archive either in unknown format or damaged"},
      {{"q", "good.qob"}, 7, "Unknown command"},
      {{"t", "-j", "good.qob"}, 7, "Unknown option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Arguments[0] + " " + c.Arguments[1]);
    const QobRun run = RunQob(Dir, c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_TRUE(Contains(run.Err, c.Message)) << run.Err;
  }
  EXPECT_FALSE(std::filesystem::exists(Dir / "out/s.txt"));
}

TEST_F(ConsoleRunTest, ExistingFilesAreKeptUnlessTheCommandLineSaysOtherwise) {
  BuildArchive(Dir / "arc.qob",
               {{.Name = "f.txt", .Data = "from the archive"}, {.Name = "g.txt", .Data = "new"}});
  Dir.Write("out/f.txt", "mine");
  // No terminal: the overwrite question is answered No, and the run says it kept a file.
  QobRun kept = RunQob(Dir, {"x", "arc.qob", "out/"});
  EXPECT_EQ(kept.ExitCode, 1) << kept.Err;
  EXPECT_EQ(TempDir::Read(Dir / "out/f.txt"), "mine");
  EXPECT_EQ(TempDir::Read(Dir / "out/g.txt"), "new");

  QobRun overwritten = RunQob(Dir, {"x", "-o+", "arc.qob", "out/"});
  EXPECT_EQ(overwritten.ExitCode, 0) << overwritten.Err;
  EXPECT_EQ(TempDir::Read(Dir / "out/f.txt"), "from the archive");
}

TEST_F(ConsoleRunTest, AnUnexpectedEndFailsTheListingThatStillShowsWhatIsThere) {
  BuildArchive(Dir / "whole.qob", {{.Name = "one.txt", .Data = "1111"}, {.Name = "two.txt", .Data = "2222"}});
  const std::string whole = TempDir::Read(Dir / "whole.qob");
  Dir.Write("cut.qob", whole.substr(0, whole.size() - 2));
  QobRun list = RunQob(Dir, {"l", "cut.qob"});
  EXPECT_EQ(list.ExitCode, 3);
  EXPECT_TRUE(Contains(list.Out, "one.txt"));
  EXPECT_TRUE(Contains(list.Err, "Unexpected end of archive"));
}

TEST_F(ConsoleRunTest, DiagnosticsGoToTheLogWhenTheSettingsAskForIt) {
  QobRun quiet = RunQob(Dir, {"t", "missing.qob"});
  EXPECT_EQ(quiet.ExitCode, 6);
  EXPECT_FALSE(std::filesystem::exists(LogPath(Dir)));

  SettingsStore(SettingsPath(Dir)).WriteNumber(SETTING_GENERAL_LOG, 1);
  BuildArchive(Dir / "secret.qob", {{.Name = "s.txt", .Data = "classified", .Password = "right"}});
  QobRun logged = RunQob(Dir, {"t", "-pwrong", "secret.qob"});
  EXPECT_EQ(logged.ExitCode, 3);
  const std::string log = TempDir::Read(LogPath(Dir));
  EXPECT_TRUE(Contains(log, "secret.qob")) << log;
  EXPECT_TRUE(Contains(log, "wrong password")) << log;
}

TEST_F(ConsoleRunTest, WritesTheArchiveCommentToAFile) {
  BuildArchive(Dir / "plain.qob", {{.Name = "p.txt", .Data = "p"}});
  QobRun none = RunQob(Dir, {"cw", "plain.qob", "comment.txt"});
  EXPECT_EQ(none.ExitCode, 0) << none.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir / "comment.txt"));

  BuildArchive(Dir / "noted.qob", {{.Name = "n.txt", .Data = "n"}});
  AddArchiveComment(Dir / "noted.qob", "line one\nline two\n");
  QobRun written = RunQob(Dir, {"cw", "noted.qob", "comment.txt"});
  EXPECT_EQ(written.ExitCode, 0) << written.Err;
  EXPECT_EQ(TempDir::Read(Dir / "comment.txt"), "line one\nline two\n");
  // The archive is still whole after its header was given the comment.
  EXPECT_EQ(RunQob(Dir, {"t", "noted.qob"}).ExitCode, 0);

  // An existing file is asked about: no terminal or -o- keeps it and says so, -o+
  // replaces it.
  Dir.Write("comment.txt", "mine");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"cw", "noted.qob", "comment.txt"},
        {"cw", "-o-", "noted.qob", "comment.txt"}}) {
    const QobRun kept = RunQob(Dir, arguments);
    EXPECT_EQ(kept.ExitCode, 1) << kept.Err;
    EXPECT_TRUE(Contains(kept.Err, "comment.txt exists: the comment was not written to it")) << kept.Err;
    EXPECT_EQ(TempDir::Read(Dir / "comment.txt"), "mine");
  }
  EXPECT_EQ(RunQob(Dir, {"cw", "-o+", "noted.qob", "comment.txt"}).ExitCode, 0);
  EXPECT_EQ(TempDir::Read(Dir / "comment.txt"), "line one\nline two\n");

  // A file where a folder should be: the name cannot be created.
  Dir.Write("plainfile", "x");
  QobRun blocked = RunQob(Dir, {"cw", "noted.qob", "plainfile/comment.txt"});
  EXPECT_EQ(blocked.ExitCode, 2);
  EXPECT_TRUE(Contains(blocked.Err, "noted.qob: Cannot create plainfile/comment.txt")) << blocked.Err;
}

}  // namespace
}  // namespace qob::test
