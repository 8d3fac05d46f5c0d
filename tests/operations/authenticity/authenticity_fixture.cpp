/*
 * A test fixture for creating and checking signed archives that keeps all settings and identity
 * files inside the temporary directory. The constructor points XDG_CONFIG_HOME at Dir/config,
 * creates a verification key pair, trusts its public key and writes two source files under src;
 * the destructor restores the variable. Add and TestArchives run an add or a test through the
 * shared Op and return its exit code, while Ui.Rows gathers the diagnostics that BrokenReports and
 * Errors read. AuthPosition and FirstPackedData return byte offsets within an archive, or -1 when
 * it cannot be opened.
 */
#include "tests/operations/authenticity/authenticity_fixture.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "archive/reader/archive.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_store.h"
#include "operations/add/add.h"
#include "operations/authenticity/hex_text.h"
#include "operations/extract/extract.h"

namespace qob::test {

AuthenticityTest::AuthenticityTest() : Op(Ui) {
  // The previous value is kept for the destructor. The variable is changed before TrustKey writes
  // through SettingsStore::DefaultPath.
  if (const char* home = std::getenv("XDG_CONFIG_HOME")) SavedConfigHome = home;
  ::setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1);
  Verification = *GenerateSigningKeyPair();
  TrustKey(Verification.Public);
  Dir.Write("src/notes.txt", std::string(3000, 'n') + "the end");
  Dir.Write("src/data/table.csv", "a,b,c\n1,2,3\n4,5,6\n");
}

AuthenticityTest::~AuthenticityTest() {
  if (SavedConfigHome)
    ::setenv("XDG_CONFIG_HOME", SavedConfigHome->c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

// With a null verificationKey the certificate is signed by the fixture's trusted key. Any other
// key gives a certificate whose issuer was never passed to TrustKey.
void AuthenticityTest::WriteIdentity(const std::string& creatorName, const SecretBytes* verificationKey) {
  const SecretBytes& issuer = verificationKey ? *verificationKey : Verification.Private;
  SigningKeyPair pair = *GenerateSigningKeyPair();
  CreatorIdentity identity;
  identity.Name = creatorName;
  identity.Certificate = *IssueCertificate(issuer.View(), creatorName, pair.Public);
  identity.PrivateKey = std::move(pair.Private);
  identity.PublicKey = pair.Public;
  ASSERT_TRUE(SaveIdentity(IdentityPath(), identity));
}

void AuthenticityTest::TrustKey(const std::vector<std::uint8_t>& publicKey) {
  ASSERT_TRUE(SettingsStore(SettingsStore::DefaultPath())
                  .WriteText(SETTING_GENERAL_VERIFICATION_KEY, ToHex(publicKey)));
}

int AuthenticityTest::Add(const std::string& archive, bool sign,
                          const std::function<void(CommandData&)>& settings) {
  // Errors are caught so that EndOperation always runs and the exit code is returned instead of
  // the stop escaping.
  Op.BeginOperation();
  Op.EditCommand().Command = CommandKind::Add;
  Op.EditCommand().ArchiveName = archive;
  Op.EditCommand().FileMasks.Add(Src() + "/*");
  Op.EditCommand().RecurseMode = RECURSE_ALWAYS;
  Op.EditCommand().PathMode = PATHS_NO_BASE;
  Op.EditCommand().AddAuthenticity = sign;
  if (settings) settings(Op.EditCommand());
  try {
    UpdateArchive(Op);
  } catch (const OperationStopped& stop) {
    ADD_FAILURE() << "the add operation stopped with " << stop.ExitCode();
  }
  Op.EndOperation();
  return Op.ExitCode;
}

int AuthenticityTest::TestArchives(const std::vector<std::string>& archives, bool skipAuthenticity) {
  // The rows are cleared so that BrokenReports and Errors only count diagnostics from this test
  // run.
  Ui.Rows.clear();
  Op.BeginOperation();
  Op.EditCommand().Command = CommandKind::Test;
  Op.EditCommand().SkipAuthenticityTest = skipAuthenticity;
  for (const std::string& archive : archives) Op.EditCommand().ArchiveNames.Add(archive);
  Op.EditCommand().FileMasks.Add("*");
  try {
    ExtractArchives(Op);
  } catch (const OperationStopped& stop) {
    ADD_FAILURE() << "the test stopped with " << stop.ExitCode();
  }
  Op.EndOperation();
  return Op.ExitCode;
}

int AuthenticityTest::BrokenReports() const {
  int count = 0;
  // Counts only numbered rows whose text is exactly the broken-authenticity message.
  for (const Diagnostic& row : Ui.Rows)
    if (row.Numbered && row.Text == LoadText(TXT_BROKEN_AUTHENTICITY)) ++count;
  return count;
}

std::vector<std::string> AuthenticityTest::Errors() const {
  std::vector<std::string> texts;
  for (const Diagnostic& row : Ui.Rows)
    if (row.Numbered) texts.push_back(row.Text);
  return texts;
}

std::int64_t AuthenticityTest::AuthPosition(const std::string& archive) {
  // A separate silent operation keeps this read from adding rows to Ui.
  SilentUserInterface silent;
  Operation op(silent);
  Archive reader(op);
  if (!reader.Open(archive) || !reader.CheckFormat(false)) return -1;
  return reader.MainHeader.AuthPosition();
}

std::string AuthenticityTest::ReadFile(const std::string& path) {
  return TempDir::Read(path);
}

void AuthenticityTest::WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::int64_t AuthenticityTest::FirstPackedData(const std::string& archive) {
  Archive reader(Op);
  if (!reader.Open(archive) || !reader.CheckFormat(false)) return -1;
  reader.SkipArchiveHeader();
  // Folder entries have no data.
  while (reader.NextBlock(BLOCK_FILE) != 0) {
    // Tell is read right after NextBlock has loaded this entry's header and before SkipBlock moves
    // past it. Entries with a PackSize of zero are skipped.
    if (reader.FileHeader.PackSize > 0) return reader.Tell();
    reader.SkipBlock();
  }
  return -1;
}

}  // namespace qob::test
