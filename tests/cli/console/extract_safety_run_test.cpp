// Extraction run as a program: whatever the command and overwrite switches, nothing is
// written through a link in the destination, and the archive being read survives an
// entry of its own name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/console/run_qob.h"
#include "tests/support/archive_builder.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

TEST(ConsoleExtractSafetyTest, LinkedFolderInTheDestinationIsNotFollowed) {
  // The last command has no destination: qob runs in the test folder, which is then the
  // destination.
  const std::vector<std::vector<std::string>> commands = {
      {"x", "arc.qob", "dest/"},        {"x", "-y", "arc.qob", "dest/"}, {"x", "-o+", "arc.qob", "dest/"},
      {"x", "-o-", "arc.qob", "dest/"}, {"x", "-y", "arc.qob"},
  };
  for (const std::vector<std::string>& command : commands) {
    const bool toDest = command.back() == "dest/";
    SCOPED_TRACE(command[1] + (toDest ? " dest/" : ""));
    TempDir dir, elsewhere;
    BuildArchive(dir / "arc.qob",
                 {{.Name = "a\\evil.txt", .Data = "evil"}, {.Name = "ok.txt", .Data = "ok"}});
    const std::string destination = toDest ? dir / "dest" : dir.Path().string();
    fs::create_directories(destination);
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), (destination + "/a").c_str()), 0);

    QobRun run = RunQob(dir, command);
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    EXPECT_TRUE(Contains(run.Out + run.Err, "symbolic link")) << run.Out << run.Err;
    EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
    EXPECT_EQ(TempDir::Read(destination + "/ok.txt"), "ok");
  }
}

TEST(ConsoleExtractSafetyTest, AnEntryNamedAsTheArchiveLeavesItWhole) {
  const std::vector<std::vector<std::string>> commands = {
      {"x", "-y", "arc.qob"}, {"e", "-y", "arc.qob"}, {"x", "-o+", "arc.qob"}};
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + command[1]);
    TempDir dir;
    BuildArchive(dir / "arc.qob",
                 {{.Name = "arc.qob", .Data = "not the archive"}, {.Name = "after.txt", .Data = "after"}});
    const std::string before = TempDir::Read(dir / "arc.qob");
    QobRun run = RunQob(dir, command);
    EXPECT_EQ(TempDir::Read(dir / "arc.qob"), before);
    EXPECT_EQ(TempDir::Read(dir / "after.txt"), "after");
    EXPECT_GE(run.ExitCode, 1);
    EXPECT_TRUE(Contains(run.Out + run.Err, "archive being read")) << run.Out << run.Err;
  }
}

}  // namespace
}  // namespace qob::test
