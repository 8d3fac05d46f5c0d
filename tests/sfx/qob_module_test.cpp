// basic.sfx run as a program: the launcher unpacks the extractor, which reads the QOB
// archive behind the launcher. The archives are made by the built qob, converted with
// "qob s" or made with "qob a -sfx", as a user makes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "operations/authenticity/hex_text.h"
#include "operations/authenticity/identity.h"
#include "operations/authenticity/signing.h"
#include "tests/sfx/file_tree.h"
#include "tests/support/run_program.h"

namespace qob::test {
namespace {

std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class QobModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir.Write("src/a.txt", "alpha\n");
    Dir.Write("src/docs/b.bin", RandomBytes(70000, 7));
    Dir.Write("src/docs/deep/c.txt", std::string(5000, 'c'));
    Dir.Write("comment.txt", "Run me to unpack the sources");
    Source = TreeOf(Dir / "src");
  }

  ProgramRun Qob(const std::vector<std::string>& arguments) {
    return RunProgram(Dir, QOB_PROGRAM, arguments);
  }

  TempDir Dir;
  std::map<std::string, std::string> Source;
};

TEST_F(QobModuleTest, ConvertedAndMadeArchivesExtractTestAndListWithTheirPassword) {
  struct Way {
    const char* What;
    std::vector<std::vector<std::string>> Commands;
    const char* Program;
  };
  const Way ways[] = {
      {"qob s", {{"a", "-s", "-psecret", "-zcomment.txt", "conv.qob", "src"}, {"s", "conv.qob"}}, "conv.run"},
      {"qob a -sfx", {{"a", "-s", "-psecret", "-sfx", "-zcomment.txt", "made.qob", "src"}}, "made.run"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.What);
    for (const auto& command : way.Commands) {
      const ProgramRun made = Qob(command);
      ASSERT_EQ(made.ExitCode, 0) << made.Err;
    }
    const std::string program = Dir / way.Program;
    const std::string out = std::string("out-") + way.Program;

    ProgramRun run = RunProgram(Dir, program, {"-psecret", "-d", out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(Contains(run.Out, "Run me to unpack the sources")) << run.Out;
    // The extractor runs from memory, yet knows the file it was started as.
    EXPECT_TRUE(Contains(run.Err, way.Program)) << run.Err;
    EXPECT_EQ(TreeOf(Dir / out + "/src"), Source);

    run = RunProgram(Dir, program, {"-t", "-psecret"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;

    run = RunProgram(Dir, program, {"-l"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    for (const char* name : {"src/a.txt", "src/docs/b.bin", "src/docs/deep/c.txt"})
      EXPECT_TRUE(Contains(run.Out, name)) << run.Out;

    const std::string bad = std::string("bad-") + way.Program;
    run = RunProgram(Dir, program, {"-pwrong", "-d", bad});
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_TRUE(TreeOf(Dir / bad).empty());

    // -p alone reads the password from stdin when there is no terminal.
    run = RunProgram(Dir, program, {"-p", "-t"}, "secret\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
  }
}

TEST_F(QobModuleTest, AVolumeSetWhoseFirstVolumeIsTheModuleIsReadFromAnyFolder) {
  Dir.Write("set/big.bin", RandomBytes(50000, 11));
  const std::map<std::string, std::string> source = TreeOf(Dir / "set");
  const ProgramRun made = Qob({"a", "-m0", "-rr-", "-v20000b", "-sfx", "vol.qob", "set"});
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  ASSERT_TRUE(std::filesystem::exists(Dir / "vol.q00"));

  // Started by its full path from elsewhere: the next volumes are found beside the file.
  const TempDir elsewhere;
  ProgramRun run = RunProgram(elsewhere, Dir / "vol.run", {"-d", "out"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(TreeOf(elsewhere / "out/set"), source);

  run = RunProgram(elsewhere, Dir / "vol.run", {"-t"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
}

// The module checks a signature as "qob t" does, with the verification key in the
// user's settings: a signature is said to be broken, or its key untrusted, with exit 1.
TEST_F(QobModuleTest, ASignatureIsCheckedAgainstTheTrustedKey) {
  const std::optional<SigningKeyPair> issuer = GenerateSigningKeyPair();
  std::optional<SigningKeyPair> pair = GenerateSigningKeyPair();
  ASSERT_TRUE(issuer && pair);
  CreatorIdentity identity;
  identity.Name = "Jane Doe";
  identity.Certificate = *IssueCertificate(issuer->Private.View(), identity.Name, pair->Public);
  identity.PublicKey = pair->Public;
  identity.PrivateKey = std::move(pair->Private);
  const std::string config = Dir / ".config/ambrix";
  std::filesystem::create_directories(config);
  ASSERT_TRUE(SaveIdentity(config + "/identity", identity));
  const auto trust = [&](const std::vector<std::uint8_t>& key) {
    std::ofstream(config + "/ambrix.ini") << "[General]\nVerificationKey=" << ToHex(key) << "\n";
  };
  trust(issuer->Public);
  const ProgramRun made = Qob({"a", "-av", "-rr-", "-sfx", "signed.qob", "src"});
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  const std::string signedBytes = TempDir::Read(Dir / "signed.run");

  const std::string broken = "Invalid or broken authenticity information";
  const std::string untrusted = "signed by a key that is not trusted";
  struct Case {
    const char* What;
    std::function<void()> Change;
    int ExitCode;
    std::string Said;  // on stderr; empty for neither complaint
  };
  const Case cases[] = {
      {"as signed", [] {}, 0, ""},
      {"changed after signing",
       [&] {
         std::string bytes = signedBytes;
         bytes[bytes.rfind("Jane Doe")] = 'B';
         Dir.Write("signed.run", bytes);
       },
       1, broken},
      {"another issuer's key trusted", [&] { trust(GenerateSigningKeyPair()->Public); }, 1, untrusted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    trust(issuer->Public);
    Dir.Write("signed.run", signedBytes);
    c.Change();
    const ProgramRun run = RunProgram(Dir, Dir / "signed.run", {"-t"});
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_EQ(Contains(run.Err, broken), c.Said == broken) << run.Err;
    EXPECT_EQ(Contains(run.Err, untrusted), c.Said == untrusted) << run.Err;
  }
}

// Where no memory file can run the extractor, the launcher writes it to a file of its own
// in $TMPDIR, removed before it runs; a $TMPDIR that is not there is named as the cause.
TEST_F(QobModuleTest, WithoutAMemoryFileTheExtractorRunsFromTmpdirAndLeavesNothingThere) {
  const ProgramRun made = Qob({"a", "-sfx", "tmp.qob", "src"});
  ASSERT_EQ(made.ExitCode, 0) << made.Err;
  std::filesystem::create_directory(Dir / "tmp");
  const auto runWithTmpdir = [&](const std::string& tmpdir, const std::string& out) {
    return RunProgram(Dir, "/usr/bin/env",
                      {"AMBRIX_SFX_NO_MEMORY_FILE=1", "TMPDIR=" + tmpdir, Dir / "tmp.run", "-d", out});
  };

  ProgramRun run = runWithTmpdir(Dir / "tmp", "out");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(TreeOf(Dir / "out/src"), Source);
  EXPECT_TRUE(std::filesystem::is_empty(Dir / "tmp"));

  run = runWithTmpdir(Dir / "missing", "none");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_TRUE(Contains(run.Err,
                       "tmp.run: the extractor of this self-extracting archive cannot be run: "
                       "No such file or directory"))
      << run.Err;
  EXPECT_FALSE(std::filesystem::exists(Dir / "none"));
}

}  // namespace
}  // namespace qob::test
