/*
 * Checks the file header codec against bytes laid out by hand: a decode must give back each field,
 * and encoding the decoded record must give the same bytes again. Further cases cover the 8-byte
 * size extension, refusal of negative or oversized headers, the attached file comment and its own
 * checksum, long names cut for the reader, dictionary codes in the flags, attributes that depend
 * on the host, and the host texts.
 */
#include "archive/format/file_header.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"

namespace qob {
namespace {

// A file header written field by field from the layout table, so that a field swapped
// the same way in the encoder and the decoder still shows.
std::vector<std::uint8_t> HandWrittenFileHeader(std::uint16_t flags, const std::string& name,
                                                std::uint32_t packHigh = 0, std::uint32_t unpHigh = 0) {
  // The large flag decides two things: the fixed part is 40 bytes instead of 32, and the two high
  // halves sit between the attributes and the name.
  bool large = flags & LHD_LARGE;
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  // These two bytes are a placeholder that is overwritten with the checksum once every other byte
  // is written.
  writer.U16(0);
  writer.U8(0x74);
  writer.U16(flags);
  // The header size counts the whole header including the name: for "docs/read.me" that is 32 + 12
  // = 44.
  writer.U16(static_cast<std::uint16_t>((large ? 40 : 32) + name.size()));
  writer.U32(0x11223344);  // packed size, low
  writer.U32(0x55667788);  // unpacked size, low
  writer.U8(2);            // host
  writer.U32(0xDEADBEEF);  // file checksum
  writer.U32(0x5A8E1234);  // time
  writer.U8(20);           // version
  writer.U8(0x33);         // method
  writer.U16(static_cast<std::uint16_t>(name.size()));
  writer.U32(0x20);  // attributes
  if (large) {
    writer.U32(packHigh);
    writer.U32(unpHigh);
  }
  writer.Text(name);
  // The checksum covers every byte from offset 2 to the end, name included, and is stored
  // little-endian in the first two bytes.
  StoreLE16(bytes.data(), HeaderChecksum(std::span(bytes).subspan(2)));
  return bytes;
}

TEST(FileHeaderTest, DecodesTheLayoutAndEncodesTheSameBytes) {
  // Bits 5 to 7 of the flags hold the dictionary code, and 0x40 >> 5 is 2.
  const std::uint16_t flags = LONG_BLOCK | LHD_SOLID | 0x40;  // dictionary code 2
  auto bytes = HandWrittenFileHeader(flags, "docs/read.me");

  FileHeaderRecord header;
  ASSERT_EQ(DecodeFileHeader(bytes, header), HEADER_OK);
  EXPECT_EQ(header.HeadCRC, LoadLE16(bytes.data()));
  EXPECT_EQ(header.HeadType, BLOCK_FILE);
  EXPECT_EQ(header.Flags, flags);
  EXPECT_EQ(header.HeadSize, 32 + 12);
  EXPECT_EQ(header.PackSizeLow, 0x11223344u);
  EXPECT_EQ(header.UnpSizeLow, 0x55667788u);
  EXPECT_EQ(header.HostOS, HOST_WIN32);
  EXPECT_EQ(header.FileCRC, 0xDEADBEEFu);
  EXPECT_EQ(header.FileTime, 0x5A8E1234u);
  EXPECT_EQ(header.UnpVer, UNPACK_VERSION);
  EXPECT_EQ(header.Method, METHOD_NORMAL);
  EXPECT_EQ(header.NameSize, 12);
  EXPECT_EQ(header.FileAttr, 0x20u);
  EXPECT_EQ(header.PackSizeHigh, 0u);
  EXPECT_EQ(header.UnpSizeHigh, 0u);
  EXPECT_EQ(header.PackSize, 0x11223344);
  EXPECT_EQ(header.UnpSize, 0x55667788);
  EXPECT_EQ(header.StoredName, "docs/read.me");
  // The working name has each forward slash of the stored name turned into a backslash.
  EXPECT_EQ(header.WorkingName, "docs\\read.me");
  // Code 2 gives 64 << 2 = 256 KB, in line with code 0 (64) and code 4 (1024) checked further
  // down.
  EXPECT_EQ(DictionarySizeKB(header.Flags), 256u);

  // Encoding a copy of the decoded record must rebuild the hand-written bytes exactly and
  // recompute the same checksum, so any field the decoder misread shows as a byte difference.
  FileHeaderRecord copy = header;
  auto encoded = EncodeFileHeader(copy);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, bytes);
  EXPECT_EQ(copy.HeadCRC, header.HeadCRC);
}

TEST(FileHeaderTest, ExtensionMakesTheHeaderEightBytesLongerAndJoinsTheHighHalves) {
  // High halves 2 and 0x7FFFFFFF are joined to the low halves as high << 32 | low, so the packed
  // size becomes 0x0000000211223344.
  auto large = HandWrittenFileHeader(LONG_BLOCK | LHD_LARGE, "big.bin", 0x00000002, 0x7FFFFFFF);
  FileHeaderRecord header;
  ASSERT_EQ(DecodeFileHeader(large, header), HEADER_OK);
  EXPECT_EQ(header.HeadSize, 40 + 7);
  EXPECT_EQ(header.PackSizeHigh, 2u);
  EXPECT_EQ(header.PackSize, 0x0000000211223344);
  EXPECT_EQ(header.UnpSize, 0x7FFFFFFF55667788);
  EXPECT_EQ(header.StoredName, "big.bin");

  // Without the flag the bytes at offset 32 are the name, never high halves.
  auto small = HandWrittenFileHeader(LONG_BLOCK, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF.bin");
  // This name is eight 0xFF bytes plus ".bin", 12 bytes in all; read as high halves they would
  // make both sizes negative.
  ASSERT_EQ(DecodeFileHeader(small, header), HEADER_OK);
  EXPECT_EQ(header.PackSizeHigh, 0u);
  EXPECT_EQ(header.UnpSizeHigh, 0u);
  EXPECT_EQ(header.PackSize, 0x11223344);
  EXPECT_EQ(header.StoredName.size(), 12u);
}

// The unpacked size 5 << 32 | 9 needs more than 32 bits, so the encoder sets LHD_LARGE on its own,
// splits the size into halves 5 and 9, writes 40 + 1 name byte = 41 bytes, and also sets
// LONG_BLOCK on the record.
TEST(FileHeaderTest, EncoderAddsTheExtensionWhenASizeNeedsIt) {
  FileHeaderRecord header;
  header.StoredName = "x";
  header.PackSize = 5;
  header.UnpSize = std::int64_t{5} << 32 | 9;
  auto bytes = EncodeFileHeader(header);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 41u);
  EXPECT_EQ(header.Flags, LONG_BLOCK | LHD_LARGE);
  EXPECT_EQ(header.UnpSizeHigh, 5u);
  EXPECT_EQ(header.UnpSizeLow, 9u);

  FileHeaderRecord decoded;
  ASSERT_EQ(DecodeFileHeader(*bytes, decoded), HEADER_OK);
  EXPECT_EQ(decoded.UnpSize, header.UnpSize);
  EXPECT_EQ(decoded.PackSize, 5);
}

// A packed high half of 0x80000000 sets the sign bit of the joined 64-bit size, and an unpacked
// high half of 0xFFFFFFFF does the same, so both are rejected rather than returned as negative
// sizes; the encoder likewise returns nothing for a negative size.
TEST(FileHeaderTest, HighHalvesThatMakeANegativeSizeAreBroken) {
  for (auto [packHigh, unpHigh] : {std::pair{0x80000000u, 0u}, std::pair{0u, 0xFFFFFFFFu}}) {
    auto bytes = HandWrittenFileHeader(LONG_BLOCK | LHD_LARGE, "n", packHigh, unpHigh);
    FileHeaderRecord header;
    EXPECT_EQ(DecodeFileHeader(bytes, header), HEADER_BROKEN) << packHigh << " " << unpHigh;
  }
  FileHeaderRecord negative;
  negative.StoredName = "n";
  negative.PackSize = -1;
  EXPECT_FALSE(EncodeFileHeader(negative));
}

TEST(FileHeaderTest, FileCommentKeepsTheFileHeaderChecksumAndCarriesItsOwn) {
  FileHeaderRecord plain;
  plain.StoredName = "notes.txt";
  plain.PackSize = plain.UnpSize = 3;
  FileHeaderRecord commented = plain;
  CommentBlock comment = MakeStoredComment("hello");

  auto withoutComment = EncodeFileHeader(plain);
  auto withComment = EncodeFileHeader(commented, &comment);
  ASSERT_TRUE(withoutComment && withComment);
  // The comment adds a 13-byte comment header plus its 5 text bytes, and the file header's flags
  // and size grow to include it.
  EXPECT_EQ(withComment->size(), withoutComment->size() + 13 + 5);
  EXPECT_EQ(commented.Flags, plain.Flags | LHD_COMMENT);
  EXPECT_EQ(commented.HeadSize, plain.HeadSize + 13 + 5);
  // Flags and header size are covered and change with any comment; a comment of the same
  // length but other text must leave the stored checksum as it is.
  CommentBlock other = MakeStoredComment("world");
  FileHeaderRecord otherHeader = plain;
  auto withOther = EncodeFileHeader(otherHeader, &other);
  ASSERT_TRUE(withOther);
  // "hello" and "world" have the same length, so equal stored checksums show that the comment's
  // text lies outside the file header checksum.
  EXPECT_EQ(LoadLE16(withOther->data()), LoadLE16(withComment->data()));

  FileHeaderRecord decoded;
  ASSERT_EQ(DecodeFileHeader(*withComment, decoded), HEADER_OK);
  CommentBlock decodedComment;
  ASSERT_EQ(DecodeFileComment(*withComment, decoded, decodedComment), HEADER_OK);
  EXPECT_EQ(std::string(decodedComment.Data.begin(), decodedComment.Data.end()), "hello");
  // A stored comment is written with version UNPACK_VERSION_15 and METHOD_STORE.
  EXPECT_EQ(decodedComment.UnpVer, UNPACK_VERSION_15);
  EXPECT_EQ(decodedComment.Method, METHOD_STORE);

  // Damage inside the comment is the comment's own fault, not the file header's.
  auto damaged = *withComment;
  // The comment starts 18 bytes before the end, and offset 9 of its 13-byte header is its version
  // byte, which only the comment's own checksum covers.
  damaged[damaged.size() - 13 - 5 + 9] ^= 1;  // the comment's version byte
  EXPECT_EQ(DecodeFileHeader(damaged, decoded), HEADER_OK);
  EXPECT_EQ(DecodeFileComment(damaged, decoded, decodedComment), HEADER_BAD_CHECKSUM);

  FileHeaderRecord noComment;
  ASSERT_EQ(DecodeFileHeader(*withoutComment, noComment), HEADER_OK);
  // Asking for the comment of a header that lacks LHD_COMMENT gives HEADER_BROKEN, not an empty
  // comment.
  EXPECT_EQ(DecodeFileComment(*withoutComment, noComment, decodedComment), HEADER_BROKEN);
}

TEST(FileHeaderTest, LongNamesAreCutForTheReaderButCheckedInFull) {
  // A 1500-byte name exceeds MAX_STORED_NAME, and the slash at 1400 lies past the cut, so the cut
  // working name has no backslash and equals the cut stored name.
  std::string name(1500, 'n');
  name[1400] = '/';
  FileHeaderRecord header;
  header.StoredName = name;
  auto bytes = EncodeFileHeader(header);
  ASSERT_TRUE(bytes);

  FileHeaderRecord decoded;
  ASSERT_EQ(DecodeFileHeader(*bytes, decoded), HEADER_OK);
  // NameSize keeps the full length from the header, not the cut length.
  EXPECT_EQ(decoded.NameSize, 1500);
  EXPECT_EQ(decoded.StoredName, name.substr(0, MAX_STORED_NAME));
  EXPECT_EQ(decoded.WorkingName, decoded.StoredName);

  (*bytes)[32 + 1400] = '\\';  // past the cut, yet covered by the checksum
  // Byte 32 + 1400 lies inside the name but beyond what the reader keeps, and changing it must
  // still fail the checksum.
  EXPECT_EQ(DecodeFileHeader(*bytes, decoded), HEADER_BAD_CHECKSUM);
}

TEST(FileHeaderTest, NameThatRunsPastTheHeaderSizeIsBroken) {
  auto bytes = HandWrittenFileHeader(LONG_BLOCK, "abcd");
  // Offset 26 is the name size field, and 5 is more than the 4 name bytes the header size allows.
  // The checksum is recomputed so that only the size rule can fail, and the extra byte after the
  // header keeps the input long enough.
  StoreLE16(bytes.data() + 26, 5);  // one byte more than the header holds
  StoreLE16(bytes.data(), HeaderChecksum(std::span(bytes).subspan(2)));
  bytes.push_back('e');  // there are bytes after the header; they are not its own
  FileHeaderRecord header;
  EXPECT_EQ(DecodeFileHeader(bytes, header), HEADER_BROKEN);
}

TEST(FileHeaderTest, HeadersThatCannotBeWrittenAreRefusedWithoutTouchingTheRecord) {
  FileHeaderRecord header;
  // A name of 0xFFFF - 32 + 1 bytes makes a 0x10000-byte header, one more than the 16-bit size
  // field holds; the refusal must leave Flags and HeadSize as they were.
  header.StoredName = std::string(0xFFFF - 32 + 1, 'a');
  header.Flags = 0x1234;
  EXPECT_FALSE(EncodeFileHeader(header));
  EXPECT_EQ(header.Flags, 0x1234);
  EXPECT_EQ(header.HeadSize, 0);

  header.StoredName.pop_back();  // exactly the largest header
  auto bytes = EncodeFileHeader(header);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 0xFFFFu);
}

TEST(FileHeaderTest, OnlyDictionaryCodeSevenIsAFolder) {
  for (int code = 0; code < 8; ++code) {
    // The code fills bits 5 to 7, so code << 5 sets each of the eight values, with LONG_BLOCK
    // alongside.
    auto flags = static_cast<std::uint16_t>(LONG_BLOCK | code << 5);
    EXPECT_EQ(DictionaryCode(flags), code);
    EXPECT_EQ(IsFolderEntry(flags), code == 7) << "code " << code;
  }
  EXPECT_EQ(DictionarySizeKB(0), 64u);
  EXPECT_EQ(DictionarySizeKB(4 << 5), 1024u);
  // A folder entry has no dictionary, so DictionarySizeKB gives 0 for it.
  EXPECT_EQ(DictionarySizeKB(LHD_DIRECTORY), 0u);
  // Lists show the smallest dictionary for the codes that name none.
  EXPECT_EQ(ListedDictionaryKB(3 << 5), 512u);
  EXPECT_EQ(ListedDictionaryKB(5 << 5), 64u);
  EXPECT_EQ(ListedDictionaryKB(LHD_DIRECTORY), 64u);
  // WithDictionaryBits replaces only the code bits, here 1 with 4, and keeps LONG_BLOCK and
  // LHD_PASSWORD.
  EXPECT_EQ(WithDictionaryBits(LONG_BLOCK | LHD_PASSWORD | (1 << 5), 4 << 5),
            LONG_BLOCK | LHD_PASSWORD | (4 << 5));
}

// Whether an entry's attributes mean something here is one rule: Windows bits up to
// host 2, a Unix mode for host 3, nothing for the rest.
TEST(FileHeaderTest, AttributesMeanWhatTheirHostMakesThem) {
  struct Case {
    std::uint8_t Host;
    std::uint16_t Flags;
    std::uint32_t Stored;
    std::uint32_t Windows;  // as lists show them
    std::uint32_t Usable;   // as operations keep them
  };
  // The Unix modes 0100750 and 040755 are kept for use but listed as 0x20 or 0x10 according to the
  // directory flag; MacOS, BeOS and the unknown host 200 get those same two values for both uses,
  // whatever is stored.
  const std::vector<Case> cases = {
      {HOST_MSDOS, 0, 0x21, 0x21, 0x21},      {HOST_WIN32, LHD_DIRECTORY, 0x10, 0x10, 0x10},
      {HOST_UNIX, 0, 0100750, 0x20, 0100750}, {HOST_UNIX, LHD_DIRECTORY, 040755, 0x10, 040755},
      {HOST_MACOS, 0, 0x01, 0x20, 0x20},      {HOST_BEOS, LHD_DIRECTORY, 0x01, 0x10, 0x10},
      {200, 0, 0xFFFFFFFF, 0x20, 0x20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Host));
    EXPECT_EQ(WindowsAttributesOf(c.Host, c.Flags, c.Stored), c.Windows);
    EXPECT_EQ(UsableAttributesOf(c.Host, c.Flags, c.Stored), c.Usable);
  }
}

TEST(FileHeaderTest, HostSystemTexts) {
  const char* expected[] = {"DOS", "OS/2", "Windows", "Unix", "MacOS", "BeOS"};
  // Hosts 0 to 5 each have a text, and hosts 6 and 255 get an empty one.
  for (std::uint8_t host = 0; host < 6; ++host) EXPECT_EQ(HostSystemText(host), expected[host]);
  EXPECT_EQ(HostSystemText(6), "");
  EXPECT_EQ(HostSystemText(255), "");
}

}  // namespace
}  // namespace qob
