#include "operations/authenticity/authenticity_block.h"

#include <ctime>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "core/bytes/little_endian.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/code_page.h"
#include "operations/authenticity/archive_digest.h"
#include "operations/authenticity/signed_values.h"

namespace qob {

namespace {

// The name the archive will have once it is in place. The last (or only) archive is
// written under a work name and renamed to the command's archive name, and so is the
// first volume of a set; later volumes are made under their own names.
std::string FinalArchiveName(const std::string& target, const Archive& archive) {
  if (!(archive.MainHeader.Flags & MHD_VOLUME)) return target;
  if (archive.Name() == target || AdvanceVolumeName(archive.Name()) == AdvanceVolumeName(target))
    return target;
  return archive.Name();
}

// Puts the archive back as it was before the block was begun.
void Unsign(Archive& archive, std::int64_t blockPosition, std::uint16_t oldFlags) {
  archive.MainHeader.SetAuthPosition(0);
  archive.MainHeader.Flags = oldFlags;
  archive.RewriteArchiveHeader();
  archive.Seek(blockPosition, SEEK_FROM_START);
  archive.Truncate();
}

}  // namespace

void AddAuthenticityBlock(Operation& op, Archive& archive, const SignedArchive& signedArchive) {
  if (!op.Cmd.AddAuthenticity || archive.OldFormat) return;
  std::optional<CreatorIdentity> identity = LoadIdentityForSigning(op);
  if (identity) WriteAuthenticityBlock(op, archive, signedArchive, *identity);
}

void WriteAuthenticityBlock(Operation& op, Archive& archive, const SignedArchive& signedArchive,
                            const CreatorIdentity& identity) {
  op.Ui().ShowOperationText(LoadText(TXT_ADDING_AUTHENTICITY));

  AuthBlock block;
  block.CreationTime = ToDosTime(std::time(nullptr));
  block.ArcName = AnsiToOem(FileNamePart(FinalArchiveName(signedArchive.ArchiveName, archive)));
  block.UserName = AnsiToOem(identity.Name);
  block.Signature.assign(AUTH_SIGNATURE_SIZE, 0);
  std::optional<std::vector<std::uint8_t>> bytes = EncodeAuthBlock(block);
  if (!bytes) {
    op.ReportForArchive(LoadText(TXT_BROKEN_AUTHENTICITY));
    op.RaiseExitCode(EXIT_WARNING);
    return;
  }

  const std::int64_t blockPosition = archive.Length();
  const std::uint16_t oldFlags = archive.MainHeader.Flags;
  // The recovery record comes after the block and sets this flag in the signed header:
  // set now, its adding changes nothing the signature covers.
  if (signedArchive.RecordFollows) archive.MainHeader.Flags |= MHD_PROTECT;
  archive.MainHeader.Flags &= ~MHD_AUTH;  // the signed form
  archive.MainHeader.SetAuthPosition(blockPosition);
  archive.RewriteArchiveHeader();

  const std::size_t signedPart = AUTH_HEADER_SIZE + block.ArcName.size() + block.UserName.size();
  archive.Seek(blockPosition, SEEK_FROM_START);
  archive.Write(bytes->data(), signedPart);

  const std::optional<std::vector<std::uint8_t>> message =
      ArchiveSignedMessage(archive, blockPosition + static_cast<std::int64_t>(signedPart));
  std::optional<Signature> signature =
      message ? SignMessage(identity.PrivateKey.View(), *message) : std::nullopt;
  if (!signature) {
    Unsign(archive, blockPosition, oldFlags);
    op.ReportForArchive(LoadText(TXT_BROKEN_AUTHENTICITY));
    op.RaiseExitCode(EXIT_WARNING);
    return;
  }

  const std::vector<std::uint8_t> values =
      EncodeSignedValues({*signature, identity.PublicKey, identity.Certificate});
  archive.Seek(blockPosition + static_cast<std::int64_t>(signedPart), SEEK_FROM_START);
  archive.Write(values.data(), values.size());
}

}  // namespace qob
