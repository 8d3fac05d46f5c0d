// Reading the archive comment, stored or packed.

#include <algorithm>

#include "archive/reader/archive.h"
#include "codec/checksum/crc32.h"
#include "codec/io/codec_io.h"
#include "codec/unpack/unpack.h"
#include "core/bytes/little_endian.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

constexpr std::int64_t OLD_COMMENT_OFFSET = 7;  // behind the old archive header's fixed part
constexpr std::int64_t COMMENT_OFFSET = MARKER_SIZE + ARCHIVE_HEADER_SIZE;  // 20

std::uint16_t LowChecksum(std::uint32_t crc) {
  return static_cast<std::uint16_t>(crc & 0xFFFF);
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
      // Packed old comments need the version-15 decoder, which this reader lacks.
      ReportAboutArchive(Text(TXT_UNKNOWN_METHOD, {Name()}));
      return {};
    }
  } else {
    Seek(SfxSize + COMMENT_OFFSET, SEEK_FROM_START);
    std::size_t got = ReadBlockHeader(BLOCK_COMMENT);
    if (got < BLOCK_HEADER_SIZE || HeaderBytes[2] != BLOCK_COMMENT) return {};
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
      if (CommentHeader.UnpVer <= UNPACK_VERSION_15) {
        ReportAboutArchive(Text(TXT_UNKNOWN_METHOD, {Name()}));
        return {};
      }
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
      decoder.Decode(true, false);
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
