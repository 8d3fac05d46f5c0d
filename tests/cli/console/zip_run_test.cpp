// ZIP archives through the console archiver as a user runs it: a, l, t, x, e, u, d, c
// and cw choose ZIP by the archive's extension or content, and their exit statuses and
// messages are those of the console for QOB.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/console/run_qob.h"
#include "tests/support/program_bytes.h"

namespace qob::test {
namespace {

bool Contains(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

// Runs a shell command in dir with its output thrown away and returns the status from std::system,
// which is 0 on success.
int Tool(const TempDir& dir, const std::string& commandLine) {
  return std::system(("cd '" + dir.Path().string() + "' && " + commandLine + " >/dev/null 2>&1").c_str());
}

// Each test gets a fresh TempDir with docs/read.me, docs/deep/notes.txt and a comment file.
class ConsoleZipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir.Write("docs/read.me", "read me\n");
    Dir.Write("docs/deep/notes.txt", std::string(5000, 'n'));
    Dir.Write("comment.txt", "zip comment");
  }
  TempDir Dir;
};

TEST_F(ConsoleZipTest, NewUserRoundOfCommands) {
  QobRun run = RunQob(Dir, {"a", "docs.zip", "docs"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // unzip checks the archive, apart from qob's own reader.
  EXPECT_EQ(Tool(Dir, "unzip -tq docs.zip"), 0);

  run = RunQob(Dir, {"l", "docs.zip"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_TRUE(Contains(run.Out, "docs/deep/notes.txt")) << run.Out;
  EXPECT_EQ(RunQob(Dir, {"t", "docs.zip"}).ExitCode, 0);

  run = RunQob(Dir, {"x", "docs.zip", "out/"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(TempDir::Read(Dir / "out/docs/deep/notes.txt"), std::string(5000, 'n'));
  // e extracts without paths, so notes.txt lands straight in flat.
  run = RunQob(Dir, {"e", "docs.zip", "flat/"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(TempDir::Read(Dir / "flat/notes.txt"), std::string(5000, 'n'));
  // Asked again without a terminal: the question counts as No, the file stays.
  Dir.Write("out/docs/read.me", "changed");
  // The exit status is not checked here; only that the changed file is kept.
  RunQob(Dir, {"x", "docs.zip", "out/"});
  EXPECT_EQ(TempDir::Read(Dir / "out/docs/read.me"), "changed");
  // With -o+ the same extraction replaces the file and succeeds.
  EXPECT_EQ(RunQob(Dir, {"x", "-o+", "docs.zip", "out/"}).ExitCode, 0);
  EXPECT_EQ(TempDir::Read(Dir / "out/docs/read.me"), "read me\n");

  // The comment is set from comment.txt, and cw then writes it to got.txt so it can be compared.
  run = RunQob(Dir, {"c", "-zcomment.txt", "docs.zip"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(RunQob(Dir, {"cw", "docs.zip", "got.txt"}).ExitCode, 0);
  EXPECT_EQ(TempDir::Read(Dir / "got.txt"), "zip comment");

  run = RunQob(Dir, {"d", "docs.zip", "docs/read.me"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // After the delete, the listing lacks read.me and unzip still accepts the archive.
  EXPECT_FALSE(Contains(RunQob(Dir, {"l", "docs.zip"}).Out, "read.me"));
  EXPECT_EQ(Tool(Dir, "unzip -tq docs.zip"), 0);
}

TEST_F(ConsoleZipTest, FixAndConvertToSelfExtracting) {
  ASSERT_EQ(RunQob(Dir, {"a", "docs.zip", "docs"}).ExitCode, 0);
  const std::string whole = TempDir::Read(Dir / "docs.zip");
  // cut.zip keeps only the bytes before the first occurrence of the searched marker. r must
  // rebuild from that a ZIP that unzip accepts and report the entries it found.
  Dir.Write("cut.zip", whole.substr(0, whole.find("PK\x01\x02")));
  QobRun run = RunQob(Dir, {"r", "cut.zip", "fixed/"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(Tool(Dir, "unzip -tq fixed/_reconst.zip"), 0);
  EXPECT_TRUE(Contains(run.Out + run.Err, "Found docs/deep/notes.txt")) << run.Out;

  const std::string module = AsProgram(std::string(5000, 's'));
  Dir.Write("stub.sfx", module);
  // s writes docs.run, which starts with the module, is still accepted by unzip, and leaves
  // docs.zip in place.
  run = RunQob(Dir, {"s", "-sfxstub.sfx", "docs.zip"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(TempDir::Read(Dir / "docs.run").substr(0, module.size()), module);
  EXPECT_EQ(Tool(Dir, "unzip -tq docs.run"), 0);
  EXPECT_TRUE(std::filesystem::exists(Dir / "docs.zip"));

  // An add with -sfx writes only new.run, and qob can test the result.
  run = RunQob(Dir, {"a", "-sfxstub.sfx", "new.zip", "docs"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir / "new.zip"));
  EXPECT_EQ(TempDir::Read(Dir / "new.run").substr(0, module.size()), module);
  EXPECT_EQ(Tool(Dir, "unzip -tq new.run"), 0);
  EXPECT_EQ(RunQob(Dir, {"t", "new.run"}).ExitCode, 0);
}

TEST_F(ConsoleZipTest, ZipByContentAndFailuresByExitStatus) {
  // zip encrypts with the password "right". The result is renamed without an extension, so qob
  // must recognise ZIP by content.
  ASSERT_EQ(Tool(Dir, "zip -qr -P right noext docs"), 0);
  std::filesystem::rename(Dir / "noext.zip", Dir / "noext");
  const struct {
    const char* What;
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* Said;
  } cases[] = {
      {"a ZIP without extension, right password", {"t", "-pright", "noext"}, 0, nullptr},
      {"wrong password", {"x", "-pwrong", "noext", "bad/"}, 3, "Wrong password for docs"},
      {"no password and no terminal", {"x", "noext", "bad/"}, 1, "no password given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QobRun run = RunQob(Dir, c.Arguments);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    if (c.Said) {
      EXPECT_TRUE(Contains(run.Err, c.Said)) << run.Err;
    }
  }
  // Neither failing extraction leaves read.me behind in bad/.
  EXPECT_FALSE(std::filesystem::exists(Dir / "bad/docs/read.me"));
}

}  // namespace
}  // namespace qob::test
