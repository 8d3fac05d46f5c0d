// The console archiver's maintenance commands run as a program: d, k, c, rr and s, with
// their exit statuses and what they leave on disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "core/bytes/little_endian.h"
#include "tests/cli/console/run_qob.h"
#include "tests/support/archive_builder.h"
#include "tests/support/program_bytes.h"

namespace qob::test {
namespace {

bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

// Returns the 16-bit little-endian word three bytes into the archive header, which follows the
// marker; a file shorter than marker plus header gives 0, so every flag check on it fails instead
// of reading past the end.
std::uint16_t MainFlags(const std::string& path) {
  const std::string bytes = TempDir::Read(path);
  if (bytes.size() < MARKER_SIZE + ARCHIVE_HEADER_SIZE) return 0;
  return LoadLE16(reinterpret_cast<const std::uint8_t*>(bytes.data()) + MARKER_SIZE + 3);
}

// One command run: ExitCode is the status expected; Said, when not nullptr, must appear in
// standard error; Check then inspects the folder the run left.
struct Case {
  const char* What;
  std::vector<std::string> Arguments;
  std::string Input;
  int ExitCode;
  const char* Said;  // a fragment of the diagnostics, or nullptr
  std::function<void(const TempDir& dir)> Check;
};

class ConsoleMaintainTest : public ::testing::Test {
 protected:
  // Also called again before each case, after the folder is emptied, so every case starts from the
  // same archive and helper files.
  void SetUp() override {
    // Compressed with the 1 MB dictionary.
    BuildArchive(Dir / "arc.qob", {{.Name = "a.txt", .Data = std::string(30000, 'a'), .Compressed = true},
                                   {.Name = "b.txt", .Data = "b"}});
    Dir.Write("comment.txt", "from a file");
    Dir.Write("basic.sfx", AsProgram(std::string(1500, 'M')));
    Dir.Write("dosstub.sfx", AsProgram(std::string(1500, 'D')));
  }
  TempDir Dir;
};

TEST_F(ConsoleMaintainTest, CommandsRunTheirOperations) {
  const auto listed = [](const TempDir& dir) { return RunQob(dir, {"l", "arc.qob"}).Out; };
  // The old out.txt is removed first so that a cw which writes nothing cannot leave an earlier
  // comment to be read as the current one.
  const auto comment = [](const TempDir& dir) {
    std::filesystem::remove(dir / "out.txt");
    RunQob(dir, {"cw", "arc.qob", "out.txt"});
    return TempDir::Read(dir / "out.txt");
  };
  const Case cases[] = {
      {"d deletes the named entry",
       {"d", "arc.qob", "b.txt"},
       "",
       0,
       nullptr,
       [&](const TempDir& dir) {
         EXPECT_TRUE(Contains(listed(dir), "a.txt"));
         EXPECT_FALSE(Contains(listed(dir), "b.txt"));
       }},
      {"d with nothing selected warns",
       {"d", "arc.qob", "none.txt"},
       "",
       1,
       "No files to delete",
       [&](const TempDir& dir) { EXPECT_TRUE(Contains(listed(dir), "b.txt")); }},
      {"k locks",
       {"k", "arc.qob"},
       "",
       0,
       nullptr,
       [](const TempDir& dir) {
         // Once locked, a delete on the same archive must fail with status 4 and the lock message.
         EXPECT_TRUE(MainFlags(dir / "arc.qob") & MHD_LOCK);
         const QobRun refused = RunQob(dir, {"d", "arc.qob", "a.txt"});
         EXPECT_EQ(refused.ExitCode, 4);
         EXPECT_TRUE(Contains(refused.Err, "Cannot modify locked archive")) << refused.Err;
       }},
      {"c takes the -z file",
       {"c", "-zcomment.txt", "arc.qob"},
       "",
       0,
       nullptr,
       [&](const TempDir& dir) { EXPECT_EQ(comment(dir), "from a file"); }},
      {"c without -z takes the standard input",
       {"c", "arc.qob"},
       "typed\nin\n",
       0,
       nullptr,
       [&](const TempDir& dir) {
         EXPECT_EQ(comment(dir), "typed\nin\n");
         // An empty standard input removes the comment: cw then yields an empty text and the
         // comment flag is cleared.
         ASSERT_EQ(RunQob(dir, {"c", "arc.qob"}, "").ExitCode, 0);
         EXPECT_EQ(comment(dir), "");
         EXPECT_FALSE(MainFlags(dir / "arc.qob") & MHD_COMMENT);
       }},
      {"rr adds a recovery record",
       {"rr", "arc.qob"},
       "",
       0,
       nullptr,
       [](const TempDir& dir) { EXPECT_TRUE(MainFlags(dir / "arc.qob") & MHD_PROTECT); }},
      {"rr2 too",
       {"rr2", "arc.qob"},
       "",
       0,
       nullptr,
       [](const TempDir& dir) { EXPECT_TRUE(MainFlags(dir / "arc.qob") & MHD_PROTECT); }},
      {"s converts",
       {"sbasic.sfx", "arc.qob"},
       "",
       0,
       nullptr,
       [](const TempDir& dir) {
         // The converted copy is written beside the archive as arc.run, begins with the module's
         // bytes, still tests clean, and the original arc.qob is kept.
         EXPECT_EQ(TempDir::Read(dir / "arc.run").substr(0, 1500), TempDir::Read(dir / "basic.sfx"));
         const QobRun test = RunQob(dir, {"t", "arc.run"});
         EXPECT_EQ(test.ExitCode, 0) << test.Err;
         EXPECT_TRUE(std::filesystem::exists(dir / "arc.qob"));
       }},
      {"s with a DOS module refuses a large dictionary",
       {"sdosstub.sfx", "arc.qob"},
       "",
       7,
       "DOS SFX module can handle only archives with 64Kb dictionary",
       [](const TempDir& dir) { EXPECT_FALSE(std::filesystem::exists(dir / "arc.run")); }},
  };
  // For each case: empty the folder, rebuild it, run the command with its input, compare the
  // status and the stderr fragment, then run the case's own check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // Removes whatever the previous case left, such as arc.run, out.txt or a changed archive,
    // before SetUp writes the files again.
    for (const auto& entry : std::filesystem::directory_iterator(Dir.Path()))
      std::filesystem::remove_all(entry.path());
    SetUp();
    const QobRun run = RunQob(Dir, c.Arguments, c.Input);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    if (c.Said) {
      EXPECT_TRUE(Contains(run.Err, c.Said)) << run.Err;
    }
    c.Check(Dir);
  }
}

}  // namespace
}  // namespace qob::test
