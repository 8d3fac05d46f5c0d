#pragma once
// What the authenticity tests share: a test folder that is also the configuration folder
// (XDG_CONFIG_HOME), so that the verification key setting and the creator's identity
// are the test's own; a verification key pair and an identity certified with it; and
// ways to add files with or without signing, to test archives, and to change bytes of
// an archive file.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/operation/operation.h"
#include "operations/authenticity/identity.h"
#include "operations/authenticity/signing.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

class AuthenticityTest : public ::testing::Test {
 protected:
  AuthenticityTest();
  ~AuthenticityTest() override;

  std::string Src() const { return Dir / "src"; }
  std::string Arc() const { return Dir / "arc.qob"; }

  // Makes an identity named creatorName, certified with the given verification key (the
  // test's own when none is given), and writes it where the program looks for it.
  void WriteIdentity(const std::string& creatorName = "Test Creator",
                     const SecretBytes* verificationKey = nullptr);
  // Sets the verification key setting.
  void TrustKey(const std::vector<std::uint8_t>& publicKey);

  // Adds every file below src to archive; returns the exit code.
  int Add(const std::string& archive, bool sign, const std::function<void(CommandData&)>& settings = {});
  // Tests the archives ("T"); returns the exit code.
  int TestArchives(const std::vector<std::string>& archives, bool skipAuthenticity = false);

  // How often the broken-block message was reported.
  int BrokenReports() const;
  // The numbered rows' texts.
  std::vector<std::string> Errors() const;

  // The archive header's authenticity position.
  static std::int64_t AuthPosition(const std::string& archive);
  static std::string ReadFile(const std::string& path);
  static void WriteFile(const std::string& path, const std::string& bytes);
  // Where the packed data of the first entry that has any starts.
  std::int64_t FirstPackedData(const std::string& archive);

  TempDir Dir;
  RecordingUi Ui;
  Operation Op;
  SigningKeyPair Verification;
  std::optional<std::string> SavedConfigHome;
};

}  // namespace qob::test
