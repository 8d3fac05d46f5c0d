// Reading the archive comment, stored or packed.

#include <algorithm>
#include <optional>

#include "archive/reader/archive.h"
#include "codec/checksum/crc32.h"
#include "codec/io/codec_io.h"
#include "codec/unpack/unpack.h"
#include "core/bytes/little_endian.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

constexpr std::int64_t OLD_COMMENT_OFFSET = OLD_ARCHIVE_HEADER_SIZE;  // behind the old header's fixed part
constexpr std::int64_t COMMENT_OFFSET = MARKER_SIZE + ARCHIVE_HEADER_SIZE;  // 20

std::uint16_t LowChecksum(std::uint32_t crc) {
  return static_cast<std::uint16_t>(crc & 0xFFFF);
}

// A packed old comment of areaSize bytes: a 2-byte unpacked length, then version-15 data
// enciphered with the method-13 stream cipher under its built-in keys. The old layout
// keeps no checksum for it, so a decoding that ends early or short is what shows a
// broken comment: nothing is returned then, rather than a part passed off as the text.
std::optional<std::string> UnpackOldComment(Archive& archive, std::size_t areaSize) {
  if (areaSize < 2) return std::nullopt;
  archive.Seek(archive.SfxSize + OLD_COMMENT_OFFSET + 2, SEEK_FROM_START);
  std::uint8_t length[2] = {};
  if (archive.Read(length, 2) < 2) return std::nullopt;
  std::string unpacked(LoadLE16(length), '\0');
  CodecIO io(archive.Op());
  io.SetFiles(&archive, nullptr);
  io.SetTestMode(true);
  io.SetShowProgress(false);
  io.SetBuiltInEncryption(CIPHER_OLD13);
  io.SetPackedSize(static_cast<std::int64_t>(areaSize - 2));
  io.SetOutputMemory(std::span(reinterpret_cast<std::uint8_t*>(unpacked.data()), unpacked.size()));
  io.ResetChecksums();
  Unpack decoder(&io);
  decoder.AttachWindow(nullptr);
  decoder.SetUnpackedSize(static_cast<std::int64_t>(unpacked.size()));
  decoder.Decode(false, false);
  if (decoder.IsDamaged() || io.UnpackedWritten != static_cast<std::int64_t>(unpacked.size()))
    return std::nullopt;
  return unpacked;
}

}  // namespace

std::string Archive::ReadArchiveComment(std::size_t limit) {
  if (!HasComment) return {};
  SaveFilePos savedPosition(*this);
  std::string text;

  if (OldFormat) {
    Seek(SfxSize + OLD_COMMENT_OFFSET, SEEK_FROM_START);
    std::uint8_t length[2] = {};
    if (Read(length, 2) < 2) return {};
    text.resize(LoadLE16(length));
    text.resize(Read(text.data(), text.size()));
    if (OldMainHeader.Flags & OLD_MHD_PACKED_COMMENT) {
      std::optional<std::string> unpacked = UnpackOldComment(*this, text.size());
      if (!unpacked) {
        ReportAboutArchive(LoadText(TXT_COMMENT_BROKEN));
        return {};
      }
      text = std::move(*unpacked);
    }
  } else {
    Seek(SfxSize + COMMENT_OFFSET, SEEK_FROM_START);
    ReadBlockHeader(BLOCK_COMMENT);
    BlockHeader found;
    if (!ReadBlockFields(HeaderBytes, found) || found.HeadType != BLOCK_COMMENT) return {};
    if (!HeaderChecksumOk) {
      ReportAboutArchive(LoadText(TXT_COMMENT_HEADER_BROKEN));
      return {};
    }
    // A comment block cut short, or one that runs out of the archive header it is
    // embedded in, is not there.
    if (!HeaderDecoded ||
        MARKER_SIZE + ARCHIVE_HEADER_SIZE + CommentHeader.HeadSize > MARKER_SIZE + MainHeader.HeadSize)
      return {};

    if (CommentHeader.Method == METHOD_STORE) {
      text.assign(CommentHeader.Data.begin(), CommentHeader.Data.end());
      if (LowChecksum(Crc32(text)) != CommentHeader.CommentCRC) {
        ReportAboutArchive(LoadText(TXT_COMMENT_BROKEN));
        return {};
      }
    } else {
      if (!IsCommentReadable(CommentHeader)) return {};
      // The packed bytes follow the comment's fixed part; the archive is their source.
      Seek(SfxSize + COMMENT_OFFSET + COMMENT_HEADER_SIZE, SEEK_FROM_START);
      std::string unpacked(CommentHeader.UnpSize, '\0');
      CodecIO io(OperationRef);
      io.SetFiles(this, nullptr);
      io.SetTestMode(true);
      io.SetShowProgress(false);
      io.SetPackedSize(static_cast<std::int64_t>(CommentHeader.Data.size()));
      io.SetOutputMemory(std::span(reinterpret_cast<std::uint8_t*>(unpacked.data()), unpacked.size()));
      io.ResetChecksums();
      Unpack decoder(&io);
      decoder.AttachWindow(nullptr);
      decoder.SetUnpackedSize(CommentHeader.UnpSize);
      decoder.Decode(CommentHeader.UnpVer > UNPACK_VERSION_15, false);
      if (io.UnpackedWritten != CommentHeader.UnpSize ||
          LowChecksum(io.StoredUnpackedChecksum()) != CommentHeader.CommentCRC) {
        ReportAboutArchive(LoadText(TXT_COMMENT_BROKEN));
        return {};
      }
      text = std::move(unpacked);
    }
  }
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace qob
