/*
 * Tests the older file and archive header layouts: the byte offsets of an encoded old file header,
 * how its fields map into the current FileHeaderRecord, and the rules that make an old header
 * broken. It also checks that a reader given only the fixed part learns the full header size. The
 * old archive header is checked for its signature, its flag mask and the bounds of its comment.
 */
#include "archive/format/old_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "core/bytes/little_endian.h"

namespace qob {
namespace {

// The 12-byte name gives a header of 21 + 12 = 33 bytes.
OldFileHeader SampleOldFileHeader() {
  OldFileHeader header;
  header.PackSize = 700;
  header.UnpSize = 1200;
  header.FileCRC = 0x0556;
  header.FileTime = 0x1A2B3C4D;
  header.FileAttr = 0x21;
  header.Flags = LHD_PASSWORD;
  header.UnpVer = 2;
  header.Method = 3;
  header.Name = "DIR/FILE.TXT";
  return header;
}

TEST(OldFormatTest, FileHeaderLayoutAndItsMappingIntoTheCurrentRecord) {
  auto bytes = EncodeOldFileHeader(SampleOldFileHeader());
  ASSERT_TRUE(bytes);
  ASSERT_EQ(bytes->size(), 21u + 12u);
  // Packed size sits at offset 0, file checksum at 8, header size at 10, attributes at 16, name
  // length at 19, method at 20, and the name from 21.
  EXPECT_EQ(LoadLE32(bytes->data()), 700u);
  EXPECT_EQ(LoadLE16(bytes->data() + 8), 0x0556);
  EXPECT_EQ(LoadLE16(bytes->data() + 10), 33);
  EXPECT_EQ((*bytes)[16], 0x21);
  EXPECT_EQ((*bytes)[19], 12);
  EXPECT_EQ((*bytes)[20], 3);

  FileHeaderRecord record;
  ASSERT_EQ(DecodeOldFileHeader(*bytes, record), HEADER_OK);
  EXPECT_EQ(record.HeadType, BLOCK_FILE);
  EXPECT_EQ(record.HostOS, HOST_MSDOS);
  // Old entries map to DOS-hosted file blocks, with LONG_BLOCK added to their flags.
  EXPECT_EQ(record.Flags, LHD_PASSWORD | LONG_BLOCK);
  EXPECT_EQ(record.HeadSize, 33);
  // Old version 2 maps to 13, and old method 3 maps to 0x33 by adding 0x30; the other versions
  // tried below (1, 3 and 20) all map to 10.
  EXPECT_EQ(record.UnpVer, 13);
  EXPECT_EQ(record.Method, 0x33);
  EXPECT_EQ(record.FileCRC, 0x0556u);
  EXPECT_EQ(record.FileTime, 0x1A2B3C4Du);
  EXPECT_EQ(record.FileAttr, 0x21u);
  EXPECT_EQ(record.NameSize, 12);
  EXPECT_EQ(record.PackSize, 700);
  EXPECT_EQ(record.UnpSize, 1200);
  EXPECT_EQ(record.PackSizeHigh, 0u);
  EXPECT_EQ(record.StoredName, "DIR/FILE.TXT");
  EXPECT_EQ(record.WorkingName, "DIR\\FILE.TXT");
  // The next block starts after the header and the packed data: 100 + 33 + 700 = 833.
  EXPECT_EQ(NextBlockPosition(100, record.HeadSize, record.PackSize), 100 + 33 + 700);

  for (std::uint8_t version : {1, 3, 20}) {
    (*bytes)[18] = version;
    ASSERT_EQ(DecodeOldFileHeader(*bytes, record), HEADER_OK);
    EXPECT_EQ(record.UnpVer, 10) << "old version " << int(version);
  }
}

TEST(OldFormatTest, FileHeaderValidityRules) {
  struct Case {
    const char* what;
    std::size_t offset;
    int width;
    std::uint32_t value;
    HeaderResult expected;
  };
  // The sample has a 3-byte name "A.B" and no comment: header size 24.
  const Case cases[] = {
      {"method 7", 20, 1, 7, HEADER_OK},
      {"method 8", 20, 1, 8, HEADER_BROKEN},
      {"name length 0", 19, 1, 0, HEADER_BROKEN},
      {"version 0", 18, 1, 0, HEADER_BROKEN},
      {"version 20", 18, 1, 20, HEADER_OK},
      {"version 21", 18, 1, 21, HEADER_BROKEN},
      {"header size 21", 10, 2, 21, HEADER_BROKEN},
      {"no comment, header size one more than the name", 10, 2, 25, HEADER_BROKEN},
      {"no comment, header size one less than the name", 10, 2, 23, HEADER_BROKEN},
      {"flags 0x07 keep the exact size", 17, 1, 0x07, HEADER_OK},
      {"comment flag allows a larger header", 17, 1, 0x08, HEADER_OK},
  };
  OldFileHeader sample = SampleOldFileHeader();
  sample.Name = "A.B";
  auto good = EncodeOldFileHeader(sample);
  ASSERT_TRUE(good);
  // Four padding bytes keep header sizes up to 28 inside the buffer, so a larger size fails on the
  // rules and not on a short input.
  good->resize(good->size() + 4, 0);  // bytes after the header for the larger sizes to reach

  for (const Case& c : cases) {
    auto bytes = *good;
    // Each case overwrites a single field one or two bytes wide, and nothing is recomputed
    // afterwards; the cases that stay valid still decode.
    if (c.width == 1) bytes[c.offset] = static_cast<std::uint8_t>(c.value);
    if (c.width == 2) StoreLE16(bytes.data() + c.offset, static_cast<std::uint16_t>(c.value));
    FileHeaderRecord record;
    EXPECT_EQ(DecodeOldFileHeader(bytes, record), c.expected) << c.what;
  }

  // The longest name, and one byte more, each with a header size that matches it.
  for (auto [nameSize, expected] : {std::pair{80, HEADER_OK}, std::pair{81, HEADER_BROKEN}}) {
    // The encoder writes a header size that matches each name, so only the 80-byte name limit
    // decides.
    sample.Name.assign(static_cast<std::size_t>(nameSize), 'N');
    auto bytes = EncodeOldFileHeader(sample);
    ASSERT_TRUE(bytes);
    FileHeaderRecord record;
    EXPECT_EQ(DecodeOldFileHeader(*bytes, record), expected) << "name length " << nameSize;
  }

  // With the comment flag the size rule is relaxed, but the name must still fit.
  for (auto [headSize, expected] : {std::pair{26, HEADER_OK}, std::pair{23, HEADER_BROKEN}}) {
    auto bytes = *good;
    // The flags become LHD_COMMENT alone. Size 26 leaves 26 - 24 = 2 comment bytes, while 23
    // cannot hold the 3-byte name.
    bytes[17] = LHD_COMMENT;
    StoreLE16(bytes.data() + 10, static_cast<std::uint16_t>(headSize));
    // This overload fills the old header itself, which keeps the comment bytes.
    OldFileHeader header;
    EXPECT_EQ(DecodeOldFileHeader(bytes, header), expected) << "header size " << headSize;
    if (expected == HEADER_OK) {
      EXPECT_EQ(header.Comment.size(), 2u);
    }
  }
}

TEST(OldFormatTest, FixedPartAloneTellsTheReaderHowMuchToRead) {
  OldFileHeader sample = SampleOldFileHeader();
  sample.Flags = LHD_COMMENT;
  sample.Comment = {'h', 'i'};
  auto bytes = EncodeOldFileHeader(sample);
  ASSERT_TRUE(bytes);
  FileHeaderRecord record;
  // With only the 21 fixed bytes the decoder reports HEADER_TOO_SHORT but still sets HeadSize to
  // the full length, 21 + 12 + 2, so the caller knows how much to read.
  EXPECT_EQ(DecodeOldFileHeader(std::span(*bytes).first(21), record), HEADER_TOO_SHORT);
  EXPECT_EQ(record.HeadSize, bytes->size());

  OldArchiveHeader archive;
  archive.Flags = MHD_COMMENT;
  archive.Comment = {'c', 'm', 't'};
  auto archiveBytes = EncodeOldArchiveHeader(archive);
  ASSERT_TRUE(archiveBytes);
  OldArchiveHeader decoded;
  // The archive header has 7 fixed bytes, then a 2-byte comment length and the comment, so its
  // size is 7 + 2 + 3 = 12.
  EXPECT_EQ(DecodeOldArchiveHeader(std::span(*archiveBytes).first(7), decoded), HEADER_TOO_SHORT);
  EXPECT_EQ(decoded.HeadSize, 7 + 2 + 3);
}

TEST(OldFormatTest, ArchiveHeaderKeepsItsFlagsAndComment) {
  OldArchiveHeader header;
  header.Flags = MHD_COMMENT | OLD_MHD_PACKED_COMMENT | MHD_SOLID;
  header.Comment = {0x05, 0x00, 0xAA, 0xBB};  // unpacked length 5, then packed bytes
  auto bytes = EncodeOldArchiveHeader(header);
  ASSERT_TRUE(bytes);
  // The first four bytes are the signature; the header size follows at offset 4, the flags byte at
  // 6 and the comment length at 7.
  EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 4), "KV~^");
  EXPECT_EQ(LoadLE16(bytes->data() + 4), 7 + 2 + 4);

  OldArchiveHeader decoded;
  ASSERT_EQ(DecodeOldArchiveHeader(*bytes, decoded), HEADER_OK);
  EXPECT_EQ(decoded.Flags, header.Flags);
  EXPECT_EQ(decoded.Comment, header.Comment);

  auto highFlags = *bytes;
  highFlags[6] |= 0xC0;  // bits above 0x20 are not kept
  ASSERT_EQ(DecodeOldArchiveHeader(highFlags, decoded), HEADER_OK);
  EXPECT_EQ(decoded.Flags, header.Flags);

  auto longComment = *bytes;
  StoreLE16(longComment.data() + 7, 5);  // one byte more than the header holds
  longComment.push_back(0);
  EXPECT_EQ(DecodeOldArchiveHeader(longComment, decoded), HEADER_BROKEN);

  auto noSignature = *bytes;
  // Changing one signature byte makes the header unrecognised.
  noSignature[3] = '~';
  EXPECT_EQ(DecodeOldArchiveHeader(noSignature, decoded), HEADER_BROKEN);

  auto tiny = *bytes;
  StoreLE16(tiny.data() + 4, 6);
  // A header size of 6 is smaller than the 7 fixed bytes.
  EXPECT_EQ(DecodeOldArchiveHeader(tiny, decoded), HEADER_BROKEN);
}

}  // namespace
}  // namespace qob
