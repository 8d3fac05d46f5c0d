// The signed block end to end: written by the add operation, tested by extraction.

#include <sys/stat.h>

#include <filesystem>

#include "archive/format/qob_format.h"
#include "core/bytes/little_endian.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/authenticity/authenticity_check.h"
#include "tests/operations/authenticity/authenticity_fixture.h"

namespace qob::test {
namespace {

// The plain path: the test's own key certifies the identity and is trusted, so signing and testing
// must agree.
TEST_F(AuthenticityTest, SignedArchiveTestsCleanAndNamesArchiveAndCreator) {
  WriteIdentity("Test Creator");
  ASSERT_EQ(Add(Arc(), true), 0);
  // A positive authenticity position shows a block was written; 0 means the archive has none.
  ASSERT_GT(AuthPosition(Arc()), 0);

  EXPECT_EQ(TestArchives({Arc()}), 0);
  EXPECT_EQ(BrokenReports(), 0);
  EXPECT_TRUE(Errors().empty());

  AuthenticityReport report;
  EXPECT_TRUE(TestArchiveAuthenticity(Op, Arc(), report));
  // The name stored is the archive's file name in its case as written, unlike the first form's
  // "ARC.QOB".
  EXPECT_EQ(report.ArchiveName, "arc.qob");
  EXPECT_EQ(report.Creator, "Test Creator");
  EXPECT_NE(report.CreationTime, 0u);
  EXPECT_FALSE(report.Broken);
  EXPECT_FALSE(report.FirstForm);
}

TEST_F(AuthenticityTest, UpdatingASignedArchiveKeepsItsSignatureValidOnlyWhenSignedAgain) {
  WriteIdentity();
  ASSERT_EQ(Add(Arc(), true), 0);
  Dir.Write("src/later.txt", "added after signing");
  // A rewrite drops the old block: the archive is unsigned, not forged.
  ASSERT_EQ(Add(Arc(), false), 0);
  // The unsigned rewrite leaves position 0, and a test then passes rather than reporting the
  // earlier signature as broken.
  EXPECT_EQ(AuthPosition(Arc()), 0);
  EXPECT_EQ(TestArchives({Arc()}), 0);
  // Signed again, it verifies with its new content.
  ASSERT_EQ(Add(Arc(), true), 0);
  EXPECT_EQ(TestArchives({Arc()}), 0);
  EXPECT_EQ(BrokenReports(), 0);
}

TEST_F(AuthenticityTest, WithoutAnIdentityNothingIsSignedAndThatIsSaid) {
  // Asking to sign without an identity file still makes the archive, but exits with a warning and
  // one error row naming the expected path.
  EXPECT_EQ(Add(Arc(), true), EXIT_WARNING);
  EXPECT_EQ(AuthPosition(Arc()), 0);
  EXPECT_EQ(Errors(), std::vector<std::string>{Text(TXT_NO_IDENTITY_FILE, {IdentityPath()})});
}

TEST_F(AuthenticityTest, IdentityReadableByOthersIsRefusedAsTooOpen) {
  WriteIdentity();
  // Mode 0640 lets the group read the identity; that alone is enough to refuse it.
  ASSERT_EQ(::chmod(IdentityPath().c_str(), 0640), 0);
  EXPECT_EQ(Add(Arc(), true), EXIT_WARNING);
  EXPECT_EQ(AuthPosition(Arc()), 0);
  // The mode and the mending command, not the system's "Permission denied".
  EXPECT_EQ(Errors(), std::vector<std::string>{
                          Text(TXT_IDENTITY_PERMISSIONS_TOO_OPEN, {IdentityPath(), "0640", IdentityPath()})});
  // The archive itself is made and sound.
  EXPECT_EQ(TestArchives({Arc()}), 0);
}

// Declared ahead because Tampering's function type names TamperedArchive before its definition.
class TamperedArchive;

// Each case changes a signed archive, or what the tester trusts, after signing.
struct Tampering {
  const char* Name;
  // Given the test itself so the change can use the fixture's helpers; ExitCode is what testing
  // the changed archive must return.
  std::function<void(TamperedArchive&, const std::string& archive)> Change;
  int ExitCode;
};

// Makes these protected helpers public, because the case lambdas are not members and could not
// call them otherwise.
class TamperedArchive : public AuthenticityTest, public ::testing::WithParamInterface<Tampering> {
 public:
  // Public for the cases.
  using AuthenticityTest::Add;
  using AuthenticityTest::AuthPosition;
  using AuthenticityTest::Dir;
  using AuthenticityTest::FirstPackedData;
  using AuthenticityTest::ReadFile;
  using AuthenticityTest::TrustKey;
  using AuthenticityTest::WriteFile;
};

// Offset of the creator's name in the block at position.
std::int64_t CreatorNameOffset(const std::string& bytes, std::int64_t position) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + position;
  // The helper reads a 16-bit value at offset 11 of the block and adds AUTH_HEADER_SIZE, placing
  // the creator's name that many bytes past the block's fixed header.
  return position + static_cast<std::int64_t>(AUTH_HEADER_SIZE) + LoadLE16(data + 11);
}

// Whatever the change, exactly one broken-block report must come out, not one per check that
// fails.
TEST_P(TamperedArchive, IsReportedOnceAsBroken) {
  WriteIdentity("Test Creator");
  ASSERT_EQ(Add(Arc(), true), 0);
  GetParam().Change(*this, Arc());

  EXPECT_EQ(TestArchives({Arc()}), GetParam().ExitCode);
  EXPECT_EQ(BrokenReports(), 1);
  // Every broken-block row must name the changed archive.
  for (const Diagnostic& row : Ui.Rows) {
    if (row.Text == LoadText(TXT_BROKEN_AUTHENTICITY)) {
      EXPECT_EQ(row.Archive, Arc());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TamperedArchive,
    ::testing::Values(Tampering{"FileEntryAppendedAfterTheBlock",
                                [](TamperedArchive& test, const std::string& archive) {
                                  // A whole entry taken from another archive, put behind the block.
                                  test.Dir.Write("extra/extra.txt", "slipped in later");
                                  const std::string other = test.Dir / "other.qob";
                                  // Masks are reset to the one extra file, so the other archive
                                  // holds just that entry.
                                  ASSERT_EQ(test.Add(other, false,
                                                     [&](CommandData& cmd) {
                                                       cmd.FileMasks.Reset();
                                                       cmd.FileMasks.Add(test.Dir / "extra/extra.txt");
                                                     }),
                                            0);
                                  // A failed ASSERT here returns only from the lambda; the
                                  // expectations after Change then fail instead.
                                  const std::int64_t entry = test.FirstPackedData(other);
                                  ASSERT_GT(entry, 0);
                                  const std::string otherBytes = test.ReadFile(other);
                                  const std::size_t start = MARKER_SIZE + ARCHIVE_HEADER_SIZE;
                                  // Everything after the other archive's marker and header, its
                                  // entries, is appended behind the signed block.
                                  test.WriteFile(archive, test.ReadFile(archive) + otherBytes.substr(start));
                                },
                                EXIT_WARNING},
                      Tampering{"CreatorNameChanged",
                                [](TamperedArchive& test, const std::string& archive) {
                                  std::string bytes = test.ReadFile(archive);
                                  // The creator's first letter 'T' becomes 'B'.
                                  bytes[CreatorNameOffset(bytes, test.AuthPosition(archive))] = 'B';
                                  test.WriteFile(archive, bytes);
                                },
                                EXIT_WARNING},
                      Tampering{"PackedDataByteChanged",
                                [](TamperedArchive& test, const std::string& archive) {
                                  std::string bytes = test.ReadFile(archive);
                                  const std::int64_t data = test.FirstPackedData(archive);
                                  ASSERT_GT(data, 0);
                                  // Flips the lowest bit of the first packed data byte.
                                  bytes[data] = static_cast<char>(bytes[data] ^ 0x01);
                                  test.WriteFile(archive, bytes);
                                },
                                // The entry's own checksum fails as well, and that is the higher code.
                                EXIT_CRC},
                      Tampering{"BlockHeaderChecksumBroken",
                                [](TamperedArchive& test, const std::string& archive) {
                                  std::string bytes = test.ReadFile(archive);
                                  const std::int64_t position = test.AuthPosition(archive);
                                  // A single bit, 0x10, changes at offset 7 of the block.
                                  bytes[position + 7] =
                                      static_cast<char>(bytes[position + 7] ^ 0x10);  // the time
                                  test.WriteFile(archive, bytes);
                                },
                                EXIT_WARNING}),
    [](const ::testing::TestParamInfo<Tampering>& info) { return std::string(info.param.Name); });

// What a listing runs before it shows an archive.
TEST_F(AuthenticityTest, ShowingAnArchiveTestsItsBlock) {
  WriteIdentity();
  ASSERT_EQ(Add(Arc(), true), 0);
  RecordingUi shown;
  // A sound, signed archive gives 0 and no rows at all.
  EXPECT_EQ(TestShownArchiveAuthenticity(shown, Arc()), 0);
  EXPECT_TRUE(shown.Rows.empty());

  std::string bytes = ReadFile(Arc());
  // XOR with 0x20 switches the case of an ASCII letter: 'T' (0x54) becomes 't' (0x74).
  bytes[CreatorNameOffset(bytes, AuthPosition(Arc()))] ^= 0x20;
  WriteFile(Arc(), bytes);
  EXPECT_EQ(TestShownArchiveAuthenticity(shown, Arc()), EXIT_WARNING);
  // Exactly one row, naming the archive and carrying the broken-block text.
  ASSERT_EQ(shown.Rows.size(), 1u);
  EXPECT_EQ(shown.Rows[0].Archive, Arc());
  EXPECT_EQ(shown.Rows[0].Text, LoadText(TXT_BROKEN_AUTHENTICITY));
}

TEST_F(AuthenticityTest, SkipSwitchSilencesABrokenBlock) {
  WriteIdentity();
  ASSERT_EQ(Add(Arc(), true), 0);
  // Trusting a fresh key leaves the block uncertified by what is trusted, which otherwise gives a
  // warning; with the skip switch testing returns 0 and reports nothing.
  TrustKey(GenerateSigningKeyPair()->Public);
  EXPECT_EQ(TestArchives({Arc()}, true), 0);
  EXPECT_EQ(BrokenReports(), 0);
}

// A whole archive signed by a creator whom the trusted key does not certify: another
// issuer's creator, or a copy that trusts another issuer. Said as such, never as broken.
TEST_F(AuthenticityTest, CertificateOfAnotherIssuerIsNotTrustedRatherThanBroken) {
  // The stranger's pair serves both as a foreign issuer and as a foreign trusted key.
  SigningKeyPair stranger = *GenerateSigningKeyPair();
  const std::vector<std::function<void()>> setups = {
      [&] { WriteIdentity("Test Creator", &stranger.Private); },
      [&] {
        WriteIdentity("Test Creator");
        ASSERT_EQ(Add(Arc(), true), 0);
        TrustKey(stranger.Public);
      },
  };
  for (std::size_t i = 0; i < setups.size(); ++i) {
    SCOPED_TRACE(i);
    std::filesystem::remove(Arc());
    std::filesystem::remove(IdentityPath());
    // Each round starts from no archive, no identity and the test's own key trusted, so only its
    // setup decides who certifies and who is trusted.
    TrustKey(Verification.Public);
    setups[i]();
    // The second setup adds its own archive before switching trust; the first needs one made here.
    if (!std::filesystem::exists(Arc())) {
      ASSERT_EQ(Add(Arc(), true), 0);
    }
    ASSERT_GT(AuthPosition(Arc()), 0);
    // Rows from earlier rounds are dropped so the counts below cover this round only.
    Ui.Rows.clear();
    EXPECT_EQ(TestArchives({Arc()}), EXIT_WARNING);
    EXPECT_EQ(BrokenReports(), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{LoadText(TXT_SIGNED_BY_UNTRUSTED_KEY)});

    RecordingUi shown;
    AuthenticityReport report;
    // With a report pointer the shown check also fills the report: not trusted, not broken, and
    // the creator still read.
    EXPECT_EQ(TestShownArchiveAuthenticity(shown, Arc(), &report), EXIT_WARNING);
    EXPECT_TRUE(report.NotTrusted);
    EXPECT_FALSE(report.Broken);
    EXPECT_EQ(report.Creator, "Test Creator");
  }
}

TEST_F(AuthenticityTest, SignedArchiveWithRecoveryRecordTestsClean) {
  WriteIdentity();
  // Two recovery sectors are asked for; the signed archive must still test clean with them.
  ASSERT_EQ(Add(Arc(), true, [](CommandData& cmd) { cmd.RecoverySectors = 2; }), 0);
  EXPECT_EQ(TestArchives({Arc()}), 0);
  EXPECT_EQ(BrokenReports(), 0);
}

TEST_F(AuthenticityTest, EveryVolumeOfASignedSetIsSignedAndTested) {
  WriteIdentity("Volume Maker");
  Dir.Write("src/big.bin", [] {
    std::string data(60000, '\0');
    std::uint32_t state = 12345;
    // A linear congruential sequence from seed 12345, wrapping at 2^32, keeps the top 8 bits of
    // each state; such bytes barely pack, so 60000 of them need several 20000-byte volumes.
    for (char& byte : data) byte = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
    return data;
  }());
  ASSERT_EQ(Add(Arc(), true,
                [](CommandData& cmd) {
                  cmd.VolumesOn = 1;
                  cmd.VolumeSize = 20000;
                }),
            0);
  std::vector<std::string> volumes = {Arc()};
  for (const char* later : {"arc.q00", "arc.q01"})
    if (std::filesystem::exists(Dir / later)) volumes.push_back(Dir / later);
  ASSERT_GE(volumes.size(), 3u);
  for (const std::string& volume : volumes) {
    // Each volume carries a block of its own, not only the first.
    EXPECT_GT(AuthPosition(volume), 0) << volume;
    // The room of each volume was kept for its block, creator's name included.
    EXPECT_LE(std::filesystem::file_size(volume), 20000u) << volume;
  }

  // Testing from the first volume walks the whole set and checks each volume's block.
  EXPECT_EQ(TestArchives({Arc()}), 0);
  EXPECT_EQ(BrokenReports(), 0);

  // A later volume whose block was changed is found when the walk reaches it.
  std::string bytes = ReadFile(volumes[1]);
  // volumes[1] is arc.q00; its creator's first letter changes case, giving one report for the
  // whole walk.
  bytes[CreatorNameOffset(bytes, AuthPosition(volumes[1]))] ^= 0x20;
  WriteFile(volumes[1], bytes);
  EXPECT_EQ(TestArchives({Arc()}), EXIT_WARNING);
  EXPECT_EQ(BrokenReports(), 1);
}

}  // namespace
}  // namespace qob::test
