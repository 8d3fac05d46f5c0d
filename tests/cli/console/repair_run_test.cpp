// The console archiver's repair command run as a program: a damaged archive with a
// recovery record comes back whole in "_recover.qob"; one without a record is rebuilt
// from the file headers found in it into "_reconst.qob". The damaged archive is never
// changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/console/run_qob.h"

namespace qob::test {
namespace {

class ConsoleRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + " of the report\n";
    Dir.Write("docs/report.txt", text);
    Dir.Write("docs/notes.txt", std::string(20000, 'n'));
  }

  // Flips one byte well inside the archive's packed data.
  void Damage(const std::string& name, std::size_t offset) {
    std::string bytes = TempDir::Read(Dir / name);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5A);
    Dir.Write(name, bytes);
  }

  TempDir Dir;
};

TEST_F(ConsoleRepairTest, ARecoveryRecordRebuildsTheDamagedSector) {
  ASSERT_EQ(RunQob(Dir, {"a", "-rr", "arc.qob", "docs"}).ExitCode, 0);
  Damage("arc.qob", 700);
  const std::string damaged = TempDir::Read(Dir / "arc.qob");
  ASSERT_NE(RunQob(Dir, {"t", "arc.qob"}).ExitCode, 0);

  const QobRun repair = RunQob(Dir, {"r", "arc.qob"});
  EXPECT_EQ(repair.ExitCode, 0) << repair.Err;
  EXPECT_NE((repair.Out + repair.Err).find("---> sector recovered"), std::string::npos) << repair.Out;
  EXPECT_EQ(TempDir::Read(Dir / "arc.qob"), damaged);
  const QobRun test = RunQob(Dir, {"t", "_recover.qob"});
  EXPECT_EQ(test.ExitCode, 0) << test.Err;
}

TEST_F(ConsoleRepairTest, WithoutARecordTheEntriesFoundAreRebuilt) {
  ASSERT_EQ(RunQob(Dir, {"a", "arc.qob", "docs"}).ExitCode, 0);
  // The marker and the archive header are destroyed; the file headers behind are not.
  std::string bytes = TempDir::Read(Dir / "arc.qob");
  for (std::size_t i = 0; i < 20; ++i) bytes[i] = 0;
  Dir.Write("arc.qob", bytes);

  const QobRun repair = RunQob(Dir, {"r", "arc.qob"});
  EXPECT_EQ(repair.ExitCode, 0) << repair.Err;
  EXPECT_NE((repair.Out + repair.Err).find("report.txt"), std::string::npos) << repair.Out;
  const QobRun test = RunQob(Dir, {"t", "_reconst.qob"});
  EXPECT_EQ(test.ExitCode, 0) << test.Err;
  EXPECT_EQ(TempDir::Read(Dir / "arc.qob"), bytes);
}

// A destination folder on the command line receives the repaired archive, from the
// record or from the entries found, and is made when it does not exist.
TEST_F(ConsoleRepairTest, TheRepairedArchiveGoesToTheDestinationFolder) {
  struct Case {
    std::vector<std::string> Add;
    const char* Output;
  };
  for (const Case& c : {Case{{"a", "-rr", "arc.qob", "docs"}, "_recover.qob"},
                        Case{{"a", "arc.qob", "docs"}, "_reconst.qob"}}) {
    SCOPED_TRACE(c.Output);
    std::filesystem::remove_all(Dir / "fixed");
    std::filesystem::remove(Dir / "arc.qob");
    ASSERT_EQ(RunQob(Dir, c.Add).ExitCode, 0);
    for (std::size_t offset = 0; offset < 20; ++offset) Damage("arc.qob", offset);

    const QobRun repair = RunQob(Dir, {"r", "-y", "arc.qob", "fixed/"});
    EXPECT_LE(repair.ExitCode, 1) << repair.Err;
    EXPECT_FALSE(std::filesystem::exists(Dir / c.Output));
    const QobRun test = RunQob(Dir, {"t", std::string("fixed/") + c.Output});
    EXPECT_EQ(test.ExitCode, 0) << test.Err;
  }
}

}  // namespace
}  // namespace qob::test
