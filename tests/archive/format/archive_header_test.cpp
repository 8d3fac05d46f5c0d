/*
 * Tests the archive header and comment block codecs. It covers decoding a hand-built header and
 * re-encoding it to the same bytes, how the authenticity position splits across two fields, how an
 * embedded comment enlarges the header under its own checksum, what inconsistent comment sizes
 * decode to, and which version and method pairs are readable.
 */
#include "archive/format/archive_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_checksum.h"
#include "codec/checksum/crc32.h"
#include "core/bytes/little_endian.h"

namespace qob {
namespace {

TEST(ArchiveHeaderTest, DecodesTheLayoutAndEncodesTheSameBytes) {
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.U16(0);
  writer.U8(0x73);
  writer.U16(MHD_SOLID | MHD_LOCK | MHD_PROTECT);
  writer.U16(13);
  writer.U16(0x0102);      // authenticity position, high 16 bits
  writer.U32(0x03040506);  // low 32 bits
  // The checksum slot was written as zero and is filled last, because it covers every byte from
  // offset 2 on.
  StoreLE16(bytes.data(), HeaderChecksum(std::span(bytes).subspan(2)));

  ArchiveHeader header;
  ASSERT_EQ(DecodeArchiveHeader(bytes, header), HEADER_OK);
  EXPECT_EQ(header.Flags, MHD_SOLID | MHD_LOCK | MHD_PROTECT);
  EXPECT_EQ(header.HeadSize, 13);
  // The high 16 bits 0x0102 and the low 32 bits 0x03040506 join to 0x010203040506.
  EXPECT_EQ(header.AuthPosition(), 0x010203040506);
  EXPECT_TRUE(header.HasAuthInfo());

  auto encoded = EncodeArchiveHeader(header);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, bytes);
}

TEST(ArchiveHeaderTest, OnlyTheLowHalfMarksAuthenticityInformation) {
  ArchiveHeader header;
  // 7 << 32 fills only the high field and leaves the low 32 bits zero, so HasAuthInfo is false;
  // 0x8000 sets the low half and makes it true.
  header.SetAuthPosition(std::int64_t{7} << 32);
  EXPECT_EQ(header.AuthPosHigh, 7);
  EXPECT_FALSE(header.HasAuthInfo());
  header.SetAuthPosition(0x8000);
  EXPECT_TRUE(header.HasAuthInfo());
}

TEST(ArchiveHeaderTest, EmbeddedCommentOfNBytesMakesTheHeader13Plus13PlusN) {
  const std::string text = "archive comment";
  CommentBlock comment;
  comment.UnpSize = 40;
  comment.UnpVer = UNPACK_VERSION;
  comment.Method = METHOD_GOOD;
  comment.CommentCRC = 0xBEEF;
  comment.Data.assign(text.begin(), text.end());

  ArchiveHeader header;
  header.Flags = MHD_SOLID;
  auto bytes = EncodeArchiveHeader(header, &comment);
  ASSERT_TRUE(bytes);
  // 13 bytes of archive header, 13 of comment header and the 15 text bytes make 41. Encoding also
  // writes HeadSize and MHD_COMMENT back into header.
  EXPECT_EQ(bytes->size(), 13 + 13 + text.size());
  EXPECT_EQ(header.HeadSize, bytes->size());
  EXPECT_EQ(header.Flags, MHD_SOLID | MHD_COMMENT);

  ArchiveHeader decoded;
  ASSERT_EQ(DecodeArchiveHeader(*bytes, decoded), HEADER_OK);
  EXPECT_EQ(decoded.HeadSize, 13 + 13 + text.size());
  CommentBlock decodedComment;
  ASSERT_EQ(DecodeArchiveComment(*bytes, decoded, decodedComment), HEADER_OK);
  EXPECT_EQ(decodedComment.HeadSize, 13 + text.size());
  EXPECT_EQ(decodedComment.UnpSize, 40);
  EXPECT_EQ(decodedComment.UnpVer, UNPACK_VERSION);
  EXPECT_EQ(decodedComment.Method, METHOD_GOOD);
  EXPECT_EQ(decodedComment.CommentCRC, 0xBEEF);
  EXPECT_EQ(decodedComment.Data, comment.Data);

  // The comment's own checksum guards it; the archive header's does not cover it.
  auto damaged = *bytes;
  // This is byte 7 of the comment block, which starts right after the 13-byte archive header.
  damaged[13 + 7] ^= 1;
  EXPECT_EQ(DecodeArchiveHeader(damaged, decoded), HEADER_OK);
  EXPECT_EQ(DecodeArchiveComment(damaged, decoded, decodedComment), HEADER_BAD_CHECKSUM);

  // Encoding again without the comment clears the flag and the room.
  auto plain = EncodeArchiveHeader(header);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), 13u);
  EXPECT_EQ(header.Flags, MHD_SOLID);
}

TEST(ArchiveHeaderTest, CommentThatClaimsMoreThanItsRoomIsBroken) {
  CommentBlock comment = MakeStoredComment("0123456789");
  ArchiveHeader header;
  auto bytes = EncodeArchiveHeader(header, &comment);
  ASSERT_TRUE(bytes);
  // Offset 5 holds HeadSize. The checksum is recomputed over offsets 2 to 12, so the archive
  // header still decodes and only the comment's room is one byte short.
  StoreLE16(bytes->data() + 5, header.HeadSize - 1);  // the archive header now ends a byte early
  StoreLE16(bytes->data(), HeaderChecksum(std::span(*bytes).subspan(2, 11)));

  ArchiveHeader decoded;
  ASSERT_EQ(DecodeArchiveHeader(*bytes, decoded), HEADER_OK);
  CommentBlock decodedComment;
  EXPECT_EQ(DecodeArchiveComment(*bytes, decoded, decodedComment), HEADER_BROKEN);

  // The flag without any room for a comment.
  ArchiveHeader flagged;
  flagged.Flags = MHD_COMMENT;
  auto bare = EncodeArchiveHeader(flagged);
  ASSERT_TRUE(bare);
  (*bare)[3] |= MHD_COMMENT;
  StoreLE16(bare->data(), HeaderChecksum(std::span(*bare).subspan(2)));
  ASSERT_EQ(DecodeArchiveHeader(*bare, decoded), HEADER_OK);
  EXPECT_EQ(DecodeArchiveComment(*bare, decoded, decodedComment), HEADER_BROKEN);
}

TEST(CommentBlockTest, StoredCommentCarriesTheTextAndItsChecksum) {
  CommentBlock comment = MakeStoredComment("abc");
  EXPECT_EQ(comment.CommentCRC, 0x41C2);
  EXPECT_EQ(comment.UnpSize, 3);
  auto bytes = EncodeCommentBlock(comment);
  ASSERT_TRUE(bytes);
  // A 13-byte comment header plus the 3 text bytes make 16; the checksum covers offsets 2 to 12
  // only, not the text.
  EXPECT_EQ(bytes->size(), 16u);
  EXPECT_EQ((*bytes)[2], BLOCK_COMMENT);
  EXPECT_EQ(LoadLE16(bytes->data() + 3), 0);  // comment blocks carry no flags
  EXPECT_EQ(LoadLE16(bytes->data() + 5), 16);
  EXPECT_EQ(LoadLE16(bytes->data()), HeaderChecksum(std::span(*bytes).subspan(2, 11)));

  // 0xFFFF - 13 + 1 text bytes put the 13-byte header plus text one past the largest 16-bit
  // HeadSize, so encoding fails.
  EXPECT_FALSE(EncodeCommentBlock(MakeStoredComment(std::string(0xFFFF - 13 + 1, 'c'))));
}

TEST(CommentBlockTest, ReadableForVersions15To26AndMethodsUpTo0x35) {
  struct Case {
    std::uint8_t version;
    std::uint8_t method;
    bool readable;
  };
  const Case cases[] = {
      {15, 0x30, true},  {26, 0x35, true},  {20, 0x34, true}, {14, 0x30, false},
      {27, 0x30, false}, {20, 0x36, false}, {0, 0x30, false},
  };
  for (const Case& c : cases) {
    CommentBlock comment;
    comment.UnpVer = c.version;
    comment.Method = c.method;
    EXPECT_EQ(IsCommentReadable(comment), c.readable) << int(c.version) << " " << int(c.method);
  }
}

}  // namespace
}  // namespace qob
