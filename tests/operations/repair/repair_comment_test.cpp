// Reconstruction of entries that carry a file comment inside their header.

#include <gtest/gtest.h>

#include <filesystem>

#include "archive/format/qob_format.h"
#include "operations/repair/repair.h"
#include "tests/operations/recovery/recovery_test_support.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;

// The archive with a stored comment embedded in the header of its entry at `at`.
std::string WithFileComment(const std::string& bytes, std::size_t at, const std::string& text) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t headSize = LoadLE16(data + at + 5);
  FileHeaderRecord header;
  EXPECT_EQ(DecodeFileHeader(std::span(data + at, headSize), header), HEADER_OK);
  CommentBlock comment = MakeStoredComment(text);
  auto encoded = EncodeFileHeader(header, &comment);
  EXPECT_TRUE(encoded.has_value());
  return bytes.substr(0, at) + std::string(encoded->begin(), encoded->end()) + bytes.substr(at + headSize);
}

// A commented entry is copied with its comment. One whose comment block does not fill
// the header size it claims is no entry: its header cannot be what a writer made.
TEST(RepairComments, CommentedEntriesCopiedWhenTheirSizesAgree) {
  TempDir dir;
  std::string arc = dir / "arc.qob";
  BuildArchive(arc, {{.Name = "a.txt", .Data = std::string(3000, 'a')},
                     {.Name = "b.txt", .Data = std::string(3000, 'b')}});
  std::string bytes = ReadWhole(arc);
  std::size_t first = 20;
  std::size_t second = first + 32 + 5 + 3000;
  bytes = WithFileComment(bytes, second, "second note");
  bytes = WithFileComment(bytes, first, "first note");
  second += 13 + 10;
  // The second comment claims one byte more than its header leaves it (the header
  // checksum does not cover the comment, so the entry's header still reads as good).
  auto* commentSize = reinterpret_cast<std::uint8_t*>(bytes.data() + second + 32 + 5 + 5);
  StoreLE16(commentSize, static_cast<std::uint16_t>(LoadLE16(commentSize) + 1));
  WriteWhole(arc, bytes);

  RecordingUi ui;
  Operation op(ui);
  op.BeginOperation();
  op.EditCommand().ArchiveName = arc;
  op.EditCommand().DestinationFolder = dir / "out";
  RepairCommand(op);
  op.EndOperation();
  EXPECT_EQ(op.ExitCode, 0);

  std::string rebuilt = dir / "out/_reconst.qob";
  ASSERT_TRUE(fs::exists(rebuilt));
  Operation reader(ui);
  reader.BeginOperation();
  Archive archive(reader);
  ASSERT_TRUE(archive.Open(rebuilt));
  ASSERT_TRUE(archive.CheckFormat(false));
  archive.SkipArchiveHeader();
  ASSERT_GT(archive.NextBlock(BLOCK_FILE), 0u);
  EXPECT_EQ(archive.FileHeader.WorkingName, "a.txt");
  ASSERT_TRUE(archive.FileComment.has_value());
  EXPECT_EQ(std::string(archive.FileComment->Data.begin(), archive.FileComment->Data.end()), "first note");
  archive.SkipBlock();
  EXPECT_EQ(archive.NextBlock(BLOCK_FILE), 0u) << "the entry with the contradicting comment is not copied";
  EXPECT_EQ(RunExtraction(CommandKind::Test, rebuilt).ExitCode, 0);
}

}  // namespace
}  // namespace qob::test
