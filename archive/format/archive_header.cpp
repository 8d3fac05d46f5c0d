/*
 * Reads and writes the archive header and the comment that may sit inside it. Decoding checks the
 * common prefix, then the type, the size and the checksum of the 13 fixed bytes, and only then
 * copies the fields out. The comment is decoded separately, from byte 13 to HeadSize. The encoders
 * update the record passed to them, so a later EncodeArchiveHeaderFixedPart on the same record
 * rewrites the same flags and size.
 */
#include "archive/format/archive_header.h"

#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"

namespace qob {

bool ReadArchiveHeaderFields(std::span<const std::uint8_t> bytes, ArchiveHeader& out) {
  ByteReader reader(bytes);
  ArchiveHeader header;
  // The fields take bytes 0 to 12 in this order: checksum 2, type 1, flags 2, size 2, high 2 and
  // low 4. A read past the end is caught once by Ok() below, and out is then left untouched.
  header.HeadCRC = reader.U16();
  reader.Skip(1);  // the type
  header.Flags = reader.U16();
  header.HeadSize = reader.U16();
  header.AuthPosHigh = reader.U16();
  header.AuthPosLow = reader.U32();
  if (!reader.Ok()) return false;
  out = header;
  return true;
}

HeaderResult DecodeArchiveHeader(std::span<const std::uint8_t> bytes, ArchiveHeader& out) {
  BlockHeader prefix;
  HeaderResult result = DecodeBlockPrefix(bytes, prefix);
  if (result != HEADER_OK) return result;
  if (prefix.HeadType != BLOCK_ARCHIVE || prefix.HeadSize < ARCHIVE_HEADER_SIZE) return HEADER_BROKEN;
  if (bytes.size() < prefix.HeadSize) return HEADER_TOO_SHORT;
  if (!HeaderChecksumMatches(bytes, ARCHIVE_HEADER_SIZE)) return HEADER_BAD_CHECKSUM;
  // This read cannot fail here, because the checks above guarantee at least HeadSize >= 13 bytes.
  ReadArchiveHeaderFields(bytes, out);
  return HEADER_OK;
}

HeaderResult DecodeArchiveComment(std::span<const std::uint8_t> bytes, const ArchiveHeader& header,
                                  CommentBlock& out) {
  if (!(header.Flags & MHD_COMMENT)) return HEADER_BROKEN;
  return DecodeEmbeddedComment(bytes, ARCHIVE_HEADER_SIZE, header.HeadSize, out);
}

std::optional<std::vector<std::uint8_t>> EncodeArchiveHeader(ArchiveHeader& header,
                                                             const CommentBlock* comment) {
  std::vector<std::uint8_t> commentBytes;
  if (comment) {
    auto encoded = EncodeCommentBlock(*comment);
    // The limit keeps 13 plus the comment within 16 bits, so the cast below cannot wrap. Returning
    // here leaves the record unchanged.
    if (!encoded || encoded->size() > 0xFFFF - ARCHIVE_HEADER_SIZE) return std::nullopt;
    commentBytes = std::move(*encoded);
  }
  // LONG_BLOCK is cleared because AppendBlockHeader would then add a 4-byte data size and shift
  // the fixed fields.
  std::uint16_t flags = header.Flags & ~(MHD_COMMENT | LONG_BLOCK);
  if (comment) flags |= MHD_COMMENT;
  auto size = static_cast<std::uint16_t>(ARCHIVE_HEADER_SIZE + commentBytes.size());

  header.Flags = flags;
  header.HeadSize = size;
  std::vector<std::uint8_t> bytes = EncodeArchiveHeaderFixedPart(header);
  bytes.insert(bytes.end(), commentBytes.begin(), commentBytes.end());
  return bytes;
}

std::vector<std::uint8_t> EncodeArchiveHeaderFixedPart(ArchiveHeader& header) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(ARCHIVE_HEADER_SIZE);
  AppendBlockHeader(bytes, {0, BLOCK_ARCHIVE, header.Flags, header.HeadSize, 0});
  ByteWriter writer(bytes);
  writer.U16(header.AuthPosHigh);
  writer.U32(header.AuthPosLow);
  header.HeadCRC = StoreHeaderChecksum(bytes, ARCHIVE_HEADER_SIZE);
  return bytes;
}

}  // namespace qob
