// zipgui.sfx run as a program on a ZIP archive put behind it with cat, as Info-ZIP's
// zip writes it, with its offsets adjusted to the whole file (zip -A) and without.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "tests/sfx/file_tree.h"
#include "tests/support/run_program.h"

namespace qob::test {
namespace {

int Tool(const TempDir& dir, const std::string& commandLine) {
  return std::system(("cd '" + dir.Path().string() + "' && (" + commandLine + ") >/dev/null 2>&1").c_str());
}

std::string RandomBytes(std::size_t size) {
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class ZipModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir.Write("src/a.txt", "alpha\n");
    Dir.Write("src/docs/b.bin", RandomBytes(70000));
    Dir.Write("src/docs/deep/c.txt", std::string(5000, 'c'));
    Dir.Write("comment.txt", "Run me to unpack the sources");
    Source = TreeOf(Dir / "src");
  }

  // name.run: the module, then a ZIP of src with the comment, made with zipOptions;
  // adjusted with zip -A when asked. Returns the program's path.
  std::string MakeSfx(const std::string& name, const std::string& zipOptions, bool adjust) {
    const std::string zip = name + ".zip";
    std::filesystem::remove(Dir / zip);
    EXPECT_EQ(Tool(Dir, "zip -qr " + zipOptions + " " + zip + " src"), 0);
    EXPECT_EQ(Tool(Dir, "zip -qz " + zip + " < comment.txt"), 0);
    EXPECT_EQ(Tool(Dir, "cat '" + std::string(ZIP_SFX_MODULE) + "' " + zip + " > " + name + ".run"), 0);
    if (adjust) {
      EXPECT_EQ(Tool(Dir, "zip -qA " + name + ".run"), 0);
    }
    chmod((Dir / (name + ".run")).c_str(), 0755);
    return Dir / (name + ".run");
  }

  TempDir Dir;
  std::map<std::string, std::string> Source;
};

TEST_F(ZipModuleTest, ExtractsTestsAndListsWithAndWithoutAdjustedOffsets) {
  for (const bool adjust : {false, true}) {
    SCOPED_TRACE(adjust ? "adjusted" : "as appended");
    const std::string program = MakeSfx("x", "", adjust);

    const std::string out = adjust ? "out-adjusted" : "out";
    ProgramRun run = RunProgram(Dir, program, {"-d", out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Run me to unpack the sources"), std::string::npos) << run.Out;
    EXPECT_EQ(TreeOf(Dir / out + "/src"), Source);

    run = RunProgram(Dir, program, {"-t"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;

    run = RunProgram(Dir, program, {"-l"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* name : {"src/a.txt", "src/docs/b.bin", "src/docs/deep/c.txt"})
      EXPECT_NE(run.Out.find(name), std::string::npos) << run.Out;
  }
}

TEST_F(ZipModuleTest, APasswordOpensEncryptedEntriesAndAWrongOneLeavesNothing) {
  const std::string program = MakeSfx("secret", "-P hunter2", false);

  ProgramRun run = RunProgram(Dir, program, {"-pwrong", "-d", "bad"});
  EXPECT_EQ(run.ExitCode, 3) << run.Err;
  EXPECT_TRUE(TreeOf(Dir / "bad").empty());

  // -p alone reads the password from stdin when there is no terminal.
  run = RunProgram(Dir, program, {"-p", "-dgood"}, "hunter2\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(TreeOf(Dir / "good/src"), Source);
}

TEST_F(ZipModuleTest, AnUnknownSwitchIsRefusedBeforeAnythingIsWritten) {
  const std::string program = MakeSfx("x", "", false);
  // Without a terminal and without -d the current folder would be the destination.
  const TempDir elsewhere;
  const ProgramRun run = RunProgram(elsewhere, program, {"-q"});
  EXPECT_EQ(run.ExitCode, 7);
  EXPECT_NE(run.Err.find("Unknown switch -q"), std::string::npos) << run.Err;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}

}  // namespace
}  // namespace qob::test
