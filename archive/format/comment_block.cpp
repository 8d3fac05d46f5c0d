/*
 * Builds, checks, decodes and encodes comment blocks. DecodeCommentBlock and EncodeCommentBlock
 * share one 13-byte layout, with the comment data filling the rest of HeadSize.
 * DecodeEmbeddedComment narrows an enclosing header's bytes to the comment's range before
 * decoding. MakeStoredComment prepares an uncompressed comment for the encoder.
 */
#include "archive/format/comment_block.h"

#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "archive/format/header_checksum.h"
#include "codec/checksum/crc32.h"
#include "core/bytes/little_endian.h"

namespace qob {

bool IsCommentReadable(const CommentBlock& comment) {
  return comment.UnpVer >= COMMENT_VERSION_MIN && comment.UnpVer <= COMMENT_VERSION_MAX &&
         comment.Method <= METHOD_BEST;
}

CommentBlock MakeStoredComment(std::string_view text) {
  CommentBlock comment;
  // UnpSize and CommentCRC describe the unpacked text; with METHOD_STORE that text is Data itself.
  comment.UnpSize = static_cast<std::uint16_t>(text.size());
  comment.UnpVer = UNPACK_VERSION_15;
  comment.Method = METHOD_STORE;
  comment.CommentCRC = static_cast<std::uint16_t>(Crc32(text) & 0xFFFF);
  comment.Data.assign(text.begin(), text.end());
  return comment;
}

HeaderResult DecodeCommentBlock(std::span<const std::uint8_t> bytes, CommentBlock& out) {
  BlockHeader prefix;
  HeaderResult result = DecodeBlockPrefix(bytes, prefix);
  if (result != HEADER_OK) return result;
  if (prefix.HeadType != BLOCK_COMMENT || prefix.HeadSize < COMMENT_HEADER_SIZE) return HEADER_BROKEN;
  if (bytes.size() < prefix.HeadSize) return HEADER_TOO_SHORT;
  if (!HeaderChecksumMatches(bytes, COMMENT_HEADER_SIZE)) return HEADER_BAD_CHECKSUM;

  ByteReader reader(bytes.first(prefix.HeadSize));
  reader.Skip(BLOCK_HEADER_SIZE);
  CommentBlock comment;
  comment.HeadCRC = prefix.HeadCRC;
  comment.Flags = prefix.Flags;
  comment.HeadSize = prefix.HeadSize;
  comment.UnpSize = reader.U16();
  // Bytes 7 to 12 hold the unpacked size (2 bytes), version (1), method (1) and comment checksum
  // (2), completing the 13 covered bytes.
  comment.UnpVer = reader.U8();
  comment.Method = reader.U8();
  comment.CommentCRC = reader.U16();
  // The rest up to HeadSize is the comment data, which is empty when HeadSize is exactly 13.
  auto data = reader.Take(reader.Remaining());
  comment.Data.assign(data.begin(), data.end());
  out = std::move(comment);
  return HEADER_OK;
}

std::optional<std::vector<std::uint8_t>> EncodeCommentBlock(const CommentBlock& comment) {
  std::size_t size = COMMENT_HEADER_SIZE + comment.Data.size();
  if (size > 0xFFFF) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  // The comment layout has no data-size field, so the flag that announces one is never written.
  AppendBlockHeader(bytes, {0, BLOCK_COMMENT, static_cast<std::uint16_t>(comment.Flags & ~LONG_BLOCK),
                            static_cast<std::uint16_t>(size), 0});
  ByteWriter writer(bytes);
  writer.U16(comment.UnpSize);
  writer.U8(comment.UnpVer);
  writer.U8(comment.Method);
  writer.U16(comment.CommentCRC);
  writer.Bytes(comment.Data);
  // The checksum covers only the first 13 bytes, so appending the data first does not change it.
  StoreHeaderChecksum(bytes, COMMENT_HEADER_SIZE);
  return bytes;
}

HeaderResult DecodeEmbeddedComment(std::span<const std::uint8_t> header, std::size_t start,
                                   std::size_t enclosingSize, CommentBlock& out) {
  if (enclosingSize > header.size()) return HEADER_TOO_SHORT;
  // An archive header of exactly 13 bytes with MHD_COMMENT leaves no room: start 13 is not below
  // 13, so the result is broken.
  if (start >= enclosingSize) return HEADER_BROKEN;
  HeaderResult result = DecodeCommentBlock(header.subspan(start, enclosingSize - start), out);
  return result == HEADER_TOO_SHORT ? HEADER_BROKEN : result;
}

}  // namespace qob
