#include "operations/authenticity/authenticity_check.h"

#include <optional>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "codec/checksum/crc32.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/code_page.h"
#include "operations/authenticity/archive_digest.h"
#include "operations/authenticity/first_form.h"
#include "operations/authenticity/signed_values.h"
#include "operations/authenticity/verification_key.h"

namespace qob {

namespace {

// The first form's checksum is taken in pieces of this size.
constexpr std::size_t CRC_PIECE = 4096;

// The archive's reading state as the caller left it: the test reads blocks of its own.
class KeepReadingState {
 public:
  explicit KeepReadingState(Archive& archive)
      : Arc(archive),
        Position(archive),
        Header(archive.FileHeader),
        Block(archive.CurrentBlock),
        CurrentBlockPos(archive.CurrentBlockPos),
        NextBlockPos(archive.NextBlockPos),
        ChecksumOk(archive.HeaderChecksumOk) {}
  ~KeepReadingState() {
    Arc.FileHeader = std::move(Header);
    Arc.CurrentBlock = Block;
    Arc.CurrentBlockPos = CurrentBlockPos;
    Arc.NextBlockPos = NextBlockPos;
    Arc.HeaderChecksumOk = ChecksumOk;
  }
  KeepReadingState(const KeepReadingState&) = delete;
  KeepReadingState& operator=(const KeepReadingState&) = delete;

 private:
  Archive& Arc;
  SaveFilePos Position;
  FileHeaderRecord Header;
  BlockHeader Block;
  std::int64_t CurrentBlockPos;
  std::int64_t NextBlockPos;
  bool ChecksumOk;
};

// Shows the testing message while the test runs. The command window has no way to give
// the previous text back, so the next operation text replaces this one.
void ShowTesting(Operation& op) {
  op.Ui().ShowOperationText(LoadText(TXT_TESTING_AUTHENTICITY));
}

// Reads the signed block at its position; nothing when it is not there whole with a
// correct header checksum.
std::optional<AuthBlock> ReadSignedBlock(Archive& archive, std::int64_t position) {
  if (position <= 0 || position >= archive.Length() || !archive.TrySeek(position, SEEK_FROM_START))
    return std::nullopt;
  archive.AuthHeader = AuthBlock{};
  const std::size_t got = archive.ReadBlockHeader(BLOCK_AUTH);
  if (!archive.HeaderChecksumOk || archive.AuthHeader.HeadSize == 0 || got != archive.AuthHeader.HeadSize)
    return std::nullopt;
  return archive.AuthHeader;
}

std::optional<AuthOldBlock> ReadFirstFormBlock(Archive& archive, std::int64_t position, bool& unknown) {
  unknown = false;
  if (position <= 0 || position >= archive.Length() || !archive.TrySeek(position, SEEK_FROM_START))
    return std::nullopt;
  archive.AuthOldHeader = AuthOldBlock{};
  const std::size_t got = archive.ReadBlockHeader(BLOCK_AUTH_OLD);
  const AuthOldBlock& block = archive.AuthOldHeader;
  if (!archive.HeaderChecksumOk || block.HeadSize == 0 || got != block.HeadSize) return std::nullopt;
  // A later version, or data of a size no record can have, is a layout this program
  // does not know: ignored rather than called broken.
  const bool tooShort =
      block.Data.empty() || (block.Method == METHOD_STORE && block.Data.size() < FIRST_FORM_RECORD_SIZE);
  unknown = block.AuthVersion > MAX_FIRST_FORM_VERSION || tooShort;
  return block;
}

// A file header after the block means files were added after signing.
bool FileHeaderFollows(Archive& archive, std::int64_t blockEnd) {
  if (!archive.TrySeek(blockEnd, SEEK_FROM_START)) return false;
  archive.NextBlockPos = blockEnd;
  return archive.NextBlock(BLOCK_FILE) > 0;
}

// What the signed block's test found.
enum class SignedVerdict { INTACT, NOT_TRUSTED, BROKEN };

// The archive signature is checked under the block's own public key first: when it holds
// and only the certificate fails under the trusted key, the archive is whole and signed,
// by a creator whom the verification key in the settings does not vouch for. That is
// another issuer's certificate, not damage.
SignedVerdict CheckSignedBlock(Archive& archive, std::int64_t position, const AuthBlock& block) {
  const std::optional<SignedValues> values = DecodeSignedValues(block.Signature);
  if (!values) return SignedVerdict::BROKEN;
  const std::int64_t signedEnd =
      position + static_cast<std::int64_t>(AUTH_HEADER_SIZE + block.ArcName.size() + block.UserName.size());
  const std::optional<std::vector<std::uint8_t>> message = ArchiveSignedMessage(archive, signedEnd);
  if (!message || !VerifyMessage(values->PublicKey, *message, values->ArchiveSignature))
    return SignedVerdict::BROKEN;
  if (FileHeaderFollows(archive, position + block.HeadSize)) return SignedVerdict::BROKEN;
  const std::optional<std::vector<std::uint8_t>> verificationKey = ReadVerificationKey();
  if (!verificationKey ||
      !CertificateValid(*verificationKey, OemToAnsi(block.UserName), values->PublicKey, values->Certificate))
    return SignedVerdict::NOT_TRUSTED;
  return SignedVerdict::INTACT;
}

std::optional<std::uint32_t> ArchiveCrcBefore(Archive& archive, std::int64_t end) {
  if (!archive.TrySeek(0, SEEK_FROM_START)) return std::nullopt;
  std::uint32_t crc = CRC32_START;
  std::uint8_t piece[CRC_PIECE];
  for (std::int64_t left = end; left > 0;) {
    archive.Op().CheckUserBreak();
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(left, CRC_PIECE));
    if (archive.Read(piece, want) != want) return std::nullopt;
    crc = Crc32Update(crc, piece, want);
    left -= static_cast<std::int64_t>(want);
  }
  return ~crc;
}

void ReportBroken(Operation& op) {
  op.ReportForArchive(LoadText(TXT_BROKEN_AUTHENTICITY));
  op.RaiseExitCode(EXIT_WARNING);
}

void TestSignedForm(Operation& op, Archive& archive, bool report, AuthenticityReport* out) {
  const std::int64_t position = archive.MainHeader.AuthPosition();
  const std::optional<AuthBlock> block = ReadSignedBlock(archive, position);
  if (!report) {
    if (!block) op.RaiseExitCode(EXIT_WARNING);
    return;
  }
  ShowTesting(op);
  const SignedVerdict verdict = block ? CheckSignedBlock(archive, position, *block) : SignedVerdict::BROKEN;
  const bool broken = verdict == SignedVerdict::BROKEN;
  if (out) {
    *out = AuthenticityReport{};
    if (block) {
      out->ArchiveName = OemToAnsi(block->ArcName);
      out->Creator = OemToAnsi(block->UserName);
      out->CreationTime = block->CreationTime;
    }
    out->Broken = broken;
    out->NotTrusted = verdict == SignedVerdict::NOT_TRUSTED;
  }
  if (broken) ReportBroken(op);
  // Not verified is not verified: the exit code says so as for a broken block, the
  // message says what to do about it.
  if (verdict == SignedVerdict::NOT_TRUSTED) op.Warn(LoadText(TXT_SIGNED_BY_UNTRUSTED_KEY));
}

void TestFirstForm(Operation& op, Archive& archive, bool report, AuthenticityReport* out) {
  const std::int64_t position = archive.MainHeader.AuthPosition();
  bool unknown = false;
  const std::optional<AuthOldBlock> block = ReadFirstFormBlock(archive, position, unknown);
  if (unknown) return;  // a later layout: not ours to judge
  if (!report) {
    if (!block) op.RaiseExitCode(EXIT_WARNING);
    return;
  }
  ShowTesting(op);
  const std::optional<FirstFormRecord> record = block ? ReadFirstFormRecord(*block) : std::nullopt;
  bool broken = !record;
  if (record) {
    const std::optional<std::uint32_t> crc = ArchiveCrcBefore(archive, position);
    broken = !crc || *crc != record->ArchiveCrc;
  }
  if (out) {
    *out = AuthenticityReport{};
    if (record) {
      out->ArchiveName = OemToAnsi(record->ArchiveName);
      out->Creator = OemToAnsi(record->Creator);
      out->DateText = record->DateText;
    }
    out->FirstForm = true;
    out->Broken = broken;
  }
  if (broken) ReportBroken(op);
}

}  // namespace

void TestAuthenticityBlock(Operation& op, Archive& archive, bool report, AuthenticityReport* out) {
  if (archive.OldFormat || op.Cmd.SkipAuthenticityTest || !archive.MainHeader.HasAuthInfo()) return;
  KeepReadingState keep(archive);
  if (archive.MainHeader.Flags & MHD_AUTH)
    TestFirstForm(op, archive, report, out);
  else
    TestSignedForm(op, archive, report, out);
}

bool TestArchiveAuthenticity(Operation& op, const std::string& archiveName, AuthenticityReport& report) {
  report = AuthenticityReport{};
  op.CurrentArchiveName = archiveName;
  Archive archive(op);
  if (!archive.Open(archiveName) || !archive.CheckFormat(true)) return false;
  TestAuthenticityBlock(op, archive, true, &report);
  // A block too damaged to name anything is still a block: it failed, it is not absent.
  return !report.ArchiveName.empty() || report.Broken;
}

int TestShownArchiveAuthenticity(UserInterface& ui, const std::string& archiveName, AuthenticityReport* out) {
  Operation op(ui);
  op.BeginOperation();
  AuthenticityReport report;
  try {
    TestArchiveAuthenticity(op, archiveName, report);
    if (out) *out = report;
  } catch (const OperationStopped&) {
    // A user break: the listing that asked ends on its own check.
  }
  op.EndOperation();
  return op.ExitCode;
}

}  // namespace qob
