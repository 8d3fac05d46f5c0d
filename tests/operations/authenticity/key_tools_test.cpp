// The key tools as programs: a verification key pair, then a creator's identity
// certified with it, usable for signing.

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "core/settings/settings_store.h"
#include "operations/authenticity/hex_text.h"
#include "tests/operations/authenticity/authenticity_fixture.h"

namespace qob::test {
namespace {

struct ProgramRun {
  int ExitCode = -1;
  std::string Output;
};

// Runs a command line in the shell; stderr is dropped, or read with stdout.
ProgramRun RunProgram(const std::string& command, bool withErrors = false) {
  ProgramRun run;
  std::FILE* pipe = ::popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), buffer.size(), pipe)) run.Output += buffer.data();
  const int status = ::pclose(pipe);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

unsigned Mode(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

TEST_F(AuthenticityTest, KeyToolsMakeAnIdentityThatSigns) {
  const std::string keyFile = Dir / "verification.key";
  const ProgramRun keygen = RunProgram(std::string(QOB_KEYGEN) + " " + Quoted(keyFile));
  ASSERT_EQ(keygen.ExitCode, 0);
  ASSERT_EQ(keygen.Output.size(), 65u);  // 64 digits and the line's end
  EXPECT_EQ(Mode(keyFile), 0600u);
  // The private key is in the file only, never in what the tool prints.
  EXPECT_EQ(keygen.Output.find(ReadFile(keyFile).substr(0, 64)), std::string::npos);

  // A key is never overwritten.
  const std::string kept = ReadFile(keyFile);
  EXPECT_NE(RunProgram(std::string(QOB_KEYGEN) + " " + Quoted(keyFile)).ExitCode, 0);
  EXPECT_EQ(ReadFile(keyFile), kept);

  const ProgramRun certify = RunProgram(std::string(QOB_CERTIFY) + " " + Quoted(keyFile) + " 'Jane Doe'");
  ASSERT_EQ(certify.ExitCode, 0);
  EXPECT_EQ(Mode(IdentityPath()), 0600u);
  IdentityLoad load = LoadIdentity(IdentityPath());
  ASSERT_EQ(load.State, IdentityState::LOADED);
  EXPECT_EQ(load.Identity->Name, "Jane Doe");
  // An existing identity is never replaced.
  EXPECT_NE(RunProgram(std::string(QOB_CERTIFY) + " " + Quoted(keyFile) + " 'Someone Else'").ExitCode, 0);

  // The tool names the line that trusts its issuer, and the file it goes in; put there,
  // an archive signed with the identity tests clean.
  const std::string trustLine = "VerificationKey=" + keygen.Output.substr(0, 64) + "\n";
  EXPECT_NE(certify.Output.find("[General] section of " + SettingsStore::DefaultPath() + ":\n" + trustLine),
            std::string::npos)
      << certify.Output;
  {
    std::ofstream settings(SettingsStore::DefaultPath(), std::ios::trunc);
    settings << "[General]\n" << trustLine;
  }
  const ProgramRun again = RunProgram(std::string(QOB_CERTIFY) + " " + Quoted(keyFile) + " 'Jane Doe' " +
                                      ToHex(load.Identity->PublicKey));
  ASSERT_EQ(again.ExitCode, 0);
  EXPECT_NE(again.Output.find("This copy already trusts the issuer"), std::string::npos) << again.Output;
  ASSERT_EQ(Add(Arc(), true), 0);
  ASSERT_GT(AuthPosition(Arc()), 0);
  EXPECT_EQ(TestArchives({Arc()}), 0);
  EXPECT_EQ(BrokenReports(), 0);
}

TEST_F(AuthenticityTest, AKeyFileOthersMayReadIsRefusedAsTooOpen) {
  const std::string keyFile = Dir / "verification.key";
  ASSERT_EQ(RunProgram(std::string(QOB_KEYGEN) + " " + Quoted(keyFile)).ExitCode, 0);
  ASSERT_EQ(::chmod(keyFile.c_str(), 0644), 0);
  const ProgramRun certify =
      RunProgram(std::string(QOB_CERTIFY) + " " + Quoted(keyFile) + " 'Jane Doe'", true);
  EXPECT_NE(certify.ExitCode, 0);
  EXPECT_NE(certify.Output.find(keyFile + ": permissions too open (mode 0644)"), std::string::npos)
      << certify.Output;
  EXPECT_NE(certify.Output.find("chmod 600 " + keyFile), std::string::npos) << certify.Output;
  EXPECT_EQ(LoadIdentity(IdentityPath()).State, IdentityState::ABSENT);
}

}  // namespace
}  // namespace qob::test
