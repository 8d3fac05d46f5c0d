/*
 * Tests reading an archive's main comment. Each case builds archive bytes with ArchiveBuilder and
 * writes them to a temporary folder. Read then opens the file, checks the format, skips the
 * archive header and asks for the comment with a length limit. Read also requires that reading the
 * comment leaves the archive position unchanged and that a file block still follows it. Damaged
 * data, checksums or headers must give an empty string and a report through the recording UI. A
 * comment the reader cannot unpack gives an empty string with no report.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archive/reader/archive.h"
#include "codec/checksum/crc32.h"
#include "tests/archive/reader/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/stream_writer.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using test::ArchiveBuilder;

const std::string TEXT = "Release build of the week.\r\nKeep this archive.";

// CommentCRC is a 16-bit field, so the packed comment's checksum keeps only the low 16 bits of the
// CRC32.
std::uint16_t LowCrc(const std::string& text) {
  return static_cast<std::uint16_t>(Crc32(text) & 0xFFFF);
}

// A compressed comment: one set of code tables, then the text as literals.
CommentBlock PackedComment(const std::string& text) {
  test::StreamWriter writer;
  // The tables go in first because the literals written after them are coded with those tables.
  writer.PutLzTables(test::FlatLzLengths());
  for (char c : text) writer.PutLiteral(static_cast<std::uint8_t>(c));
  CommentBlock comment;
  comment.UnpSize = static_cast<std::uint16_t>(text.size());
  comment.UnpVer = UNPACK_VERSION;
  comment.Method = METHOD_GOOD;
  comment.CommentCRC = LowCrc(text);
  comment.Data = writer.Bytes();
  return comment;
}

class ArchiveCommentTest : public ::testing::Test {
 protected:
  test::RecordingUi Ui;
  Operation Op{Ui};
  test::TempDir Dir;

  // The default limit of 65536 is larger than any comment here, so only TheLimitCutsTheComment
  // sees a cut.
  std::string Read(const std::vector<std::uint8_t>& bytes, std::size_t limit = 65536) {
    Archive archive(Op);
    EXPECT_TRUE(archive.Open(Dir.Write("arc.qob", std::string(bytes.begin(), bytes.end()))));
    EXPECT_TRUE(archive.CheckFormat(false));
    archive.SkipArchiveHeader();
    std::int64_t position = archive.Tell();
    std::string comment = archive.ReadArchiveComment(limit);
    // The comment is read beside the block walk, so the walk must go on from where it stood.
    EXPECT_EQ(archive.Tell(), position) << "reading the comment must not move the archive";
    // The archive goes on behind the comment.
    EXPECT_GT(archive.NextBlock(BLOCK_FILE), 0u);
    return comment;
  }
};

TEST_F(ArchiveCommentTest, StoredAndPackedCommentsAreReadAndChecked) {
  struct Case {
    const char* Name;
    CommentBlock Comment;
    const char* Report;  // null: the comment is read
  };
  CommentBlock stored = MakeStoredComment(TEXT);
  CommentBlock storedBad = stored;
  // Flips one bit of the stored bytes, so they no longer match the checksum in the block.
  storedBad.Data[3] ^= 0x20;
  CommentBlock packed = PackedComment(TEXT);
  CommentBlock packedBad = packed;
  // The packed data stays intact and only the expected checksum is off by one bit.
  packedBad.CommentCRC ^= 1;
  CommentBlock packedCut = packed;
  // Half the packed bytes are missing, so the decoder runs out of input before it has produced
  // UnpSize bytes.
  packedCut.Data.resize(packed.Data.size() / 2);
  const Case cases[] = {
      {"stored", stored, nullptr},
      {"stored, damaged", storedBad, "Archive comment broken"},
      {"packed", packed, nullptr},
      {"packed, wrong checksum", packedBad, "Archive comment broken"},
      {"packed, cut", packedCut, "Archive comment broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ui.Rows.clear();
    ArchiveBuilder builder;
    // The 100-byte module in front shifts every block by 100 bytes, so the comment must be found
    // past the module.
    builder.Stub(100, 'M').Start(0, &c.Comment).File("f", "data");
    std::string comment = Read(builder.Bytes);
    if (c.Report) {
      EXPECT_EQ(comment, "");
      EXPECT_TRUE(Ui.Reported(c.Report));
    } else {
      EXPECT_EQ(comment, TEXT);
      EXPECT_TRUE(Ui.Rows.empty());
    }
  }
}

TEST_F(ArchiveCommentTest, TheLimitCutsTheComment) {
  CommentBlock packed = PackedComment(TEXT);
  ArchiveBuilder builder;
  builder.Start(0, &packed).File("f", "data");
  // With a limit of 7 the comment stops after "Release", the first 7 characters of TEXT.
  EXPECT_EQ(Read(builder.Bytes, 7), TEXT.substr(0, 7));
}

TEST_F(ArchiveCommentTest, ABrokenCommentHeaderIsReported) {
  CommentBlock stored = MakeStoredComment(TEXT);
  ArchiveBuilder builder;
  builder.Start(0, &stored).File("f", "data");
  // With no module the comment block starts at offset 20, right after the marker and archive
  // header.
  builder.Bytes[20 + 9] ^= 1;  // the comment's version, covered by its header checksum
  EXPECT_EQ(Read(builder.Bytes), "");
  EXPECT_TRUE(Ui.Reported("Archive comment header broken"));
}

TEST_F(ArchiveCommentTest, UnreadableCommentsAreSkippedQuietly) {
  CommentBlock future = PackedComment(TEXT);
  // The reader cannot unpack this version, so the comment is passed over without a report.
  future.UnpVer = 29;
  ArchiveBuilder builder;
  builder.Start(0, &future).File("f", "data");
  EXPECT_EQ(Read(builder.Bytes), "");
  EXPECT_TRUE(Ui.Rows.empty());
}

// Packed old comments (version-15 data under the method-13 cipher) are read in
// tests/operations/extract/old_format_test.cpp, whose archive writer packs them.
TEST_F(ArchiveCommentTest, OldFormatComments) {
  OldArchiveHeader main;
  // An old-format archive header carries its comment inline, flagged by MHD_COMMENT, as plain
  // bytes.
  main.Flags = MHD_COMMENT;
  main.Comment.assign(TEXT.begin(), TEXT.end());
  OldFileHeader file;
  file.UnpVer = 2;
  file.Name = "F";
  file.NameSize = 1;
  ArchiveBuilder builder;
  builder.Append(*EncodeOldArchiveHeader(main)).Append(*EncodeOldFileHeader(file));
  EXPECT_EQ(Read(builder.Bytes), TEXT);
}

}  // namespace
}  // namespace qob
