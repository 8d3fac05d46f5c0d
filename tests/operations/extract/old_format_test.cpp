// Archives of the older generations through ExtractArchives: the 1.x layout with stored
// and version-15 entries (plain, solid, enciphered, damaged) and its packed comment, and
// current-format archives holding version-15 entries.

#include <fstream>
#include <random>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/extract/extract_fixture.h"
#include "tests/support/old_archive_writer.h"
#include "tests/support/v15_encoder.h"

namespace qob::test {
namespace {

using Names = std::vector<std::string>;

// Reads the whole file as raw bytes; a path that cannot be opened yields an empty string, so a
// missing output fails the comparison instead of throwing.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Deterministic pseudo-random bytes: each char keeps the low 8 bits of one 32-bit Mersenne Twister
// draw, so a given seed always rebuilds the same data. This gives the packer material with few
// repeats.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Adds a writer for 1.x-layout archives on top of the extraction fixture; every call goes to the
// same path Dir/old.qob and overwrites the one before.
class OldFormatTest : public ExtractTest {
 protected:
  // Returns the path it wrote so a test can pass it straight to Extract or to
  // ExpectExtractsAndTestsClean.
  std::string WriteOld(const std::vector<OldEntry>& entries, const OldArchiveOptions& options = {}) {
    const std::string path = Dir / "old.qob";
    WriteOldArchive(path, entries, options);
    return path;
  }

  // Extracts every entry, then tests the archive; both must pass without a message.
  void ExpectExtractsAndTestsClean(const std::string& archive, const std::vector<OldEntry>& entries) {
    EXPECT_EQ(Extract({archive}), EXIT_SUCCESS);
    EXPECT_EQ(Errors(), Names{});
    // EXPECT_TRUE on == keeps a failure message to the entry name, where EXPECT_EQ would print
    // both buffers, which run to tens of kilobytes here.
    for (const OldEntry& entry : entries)
      EXPECT_TRUE(ReadFile(OutFile(entry.Name)) == entry.Data) << entry.Name;
    // Switches the fixture to the test command, so the same archive is read a second time without
    // writing output.
    StartOver(CommandKind::Test);
    EXPECT_EQ(Extract({archive}), EXIT_SUCCESS);
    EXPECT_EQ(Errors(), Names{});
  }
};

TEST_F(OldFormatTest, StoredAndVersion15EntriesExtractAndTestClean) {
  // The noise starts at 40000 bytes. Its first 20000 bytes are then appended again, followed by
  // 30000 bytes of text, for 90000 in all. The repeated half can only be matched 40000 bytes back,
  // while the noise itself has little to match.
  std::string repeats = Noise(40000, 1);
  repeats += repeats.substr(0, 20000) + SampleText(30000, 2);
  // The cases are a stored entry with CRLF text, a large packed text, the mixed data above, and a
  // packed entry of zero length.
  const std::vector<OldEntry> entries = {
      {.Name = "READ.ME", .Data = "stored as it is\r\n"},
      {.Name = "TEXT.TXT", .Data = SampleText(120000, 3), .Packed = true},
      {.Name = "MIXED.BIN", .Data = repeats, .Packed = true},
      {.Name = "EMPTY", .Data = "", .Packed = true},
  };
  ExpectExtractsAndTestsClean(WriteOld(entries), entries);
}

TEST_F(OldFormatTest, SolidArchiveDecodesOneStreamAcrossEntries) {
  const std::string shared = SampleText(30000, 4);
  const std::vector<OldEntry> entries = {
      {.Name = "ONE.TXT", .Data = shared, .Packed = true},
      {.Name = "TWO.TXT", .Data = shared.substr(100, 20000) + "tail", .Packed = true},
      {.Name = "THREE.TXT", .Data = SampleText(10000, 5) + shared.substr(0, 5000), .Packed = true},
  };
  // Each entry overlaps text of the ones before it, so in the solid layout the later entries
  // decode from matches into data the earlier entries supplied.
  const std::string archive = WriteOld(entries, {.Solid = true});
  ExpectExtractsAndTestsClean(archive, entries);

  // The last entry alone: the ones before it are decoded without output to reach it.
  StartOver();
  // The mask names only the last entry, but ONE.TXT and TWO.TXT still have to be decoded first,
  // because THREE.TXT's matches reach into their data.
  EXPECT_EQ(Extract({archive}, {"THREE.TXT"}), EXIT_SUCCESS);
  // Only the selected output and the archive itself exist, which shows the entries decoded on the
  // way wrote no files.
  EXPECT_EQ(Files(), (Names{"d1/d2/out/THREE.TXT", "old.qob"}));
  EXPECT_TRUE(ReadFile(OutFile("THREE.TXT")) == entries[2].Data);
}

TEST_F(OldFormatTest, EncipheredEntriesNeedTheirPassword) {
  const std::vector<OldEntry> entries = {
      {.Name = "SECRET.TXT", .Data = SampleText(5000, 6), .Packed = true, .Password = "old key"},
      {.Name = "PLAIN.TXT", .Data = "in the clear", .Password = "old key"},
  };
  // Both entries carry the password, the stored PLAIN.TXT as well as the packed one, so both are
  // enciphered.
  const std::string archive = WriteOld(entries);
  Op.EditCommand().Password = "old key";
  EXPECT_EQ(Extract({archive}), EXIT_SUCCESS);
  EXPECT_EQ(Errors(), Names{});
  EXPECT_TRUE(ReadFile(OutFile("SECRET.TXT")) == entries[0].Data);
  EXPECT_EQ(ReadFile(OutFile("PLAIN.TXT")), entries[1].Data);

  StartOver(CommandKind::Test);
  Op.EditCommand().Password = "other";
  // With the wrong key, the test run fails with EXIT_CRC and gives one message per entry, in
  // archive order, including the stored one.
  EXPECT_EQ(Extract({archive}), EXIT_CRC);
  EXPECT_EQ(Errors(), (Names{"CRC failed in the encrypted file SECRET.TXT (wrong password ?)",
                             "CRC failed in the encrypted file PLAIN.TXT (wrong password ?)"}));
}

TEST_F(OldFormatTest, DamagedEntriesFailTheirChecksum) {
  const std::string text = SampleText(20000, 7);
  struct Case {
    const char* Name;
    bool Packed;
    bool WrongChecksum;
    bool FlipData;
  };
  // The three cases are a packed entry whose recorded checksum is wrong, a packed entry whose data
  // byte is flipped, and a stored entry whose data byte is flipped. Each case must end in exactly
  // one checksum message for DATA.TXT.
  for (const Case& c :
       {Case{"packed, wrong checksum", true, true, false}, Case{"packed, damaged data", true, false, true},
        Case{"stored, damaged data", false, false, true}}) {
    SCOPED_TRACE(c.Name);
    StartOver(CommandKind::Test);
    std::vector<std::uint8_t> bytes = OldArchiveBytes(
        {{.Name = "DATA.TXT", .Data = text, .Packed = c.Packed, .WrongChecksum = c.WrongChecksum}});
    // XOR with a nonzero mask always changes the byte. With 20000 bytes of data in a one-entry
    // archive, the middle of the file falls in that data.
    if (c.FlipData) bytes[bytes.size() / 2] ^= 0x21;  // inside the entry's data
    const std::string archive = Dir / "bad.qob";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(Extract({archive}), EXIT_CRC);
    EXPECT_EQ(Errors(), Names{Text(TXT_CRC_FAILED, {"DATA.TXT"})});
  }
}

TEST_F(OldFormatTest, PackedCommentReadsBack) {
  const std::string comment = "Old archive comment\r\n" + SampleText(3000, 8);
  // The same comment is read back from a plain comment area and from a packed one.
  for (bool packed : {false, true}) {
    SCOPED_TRACE(packed);
    const std::string path =
        WriteOld({{.Name = "F.TXT", .Data = "x"}}, {.Comment = comment, .PackComment = packed});
    Archive archive(Op);
    archive.OpenChecked(path);
    EXPECT_TRUE(archive.OldFormat);
    // A limit above the comment's size returns all of it; the limit of 10 on the next line returns
    // only the first 10 characters.
    EXPECT_EQ(archive.ReadArchiveComment(65536), comment);
    EXPECT_EQ(archive.ReadArchiveComment(10), comment.substr(0, 10));
  }
  EXPECT_EQ(Errors(), Names{});
}

TEST_F(OldFormatTest, PackedCommentCutShortIsReportedBroken) {
  // The comment is packed and then cut to a third of its bytes, so its stream ends before the
  // decoder is done.
  std::vector<std::uint8_t> area = PackOldComment(SampleText(4000, 9));
  area.resize(area.size() / 3);
  // The archive is assembled by hand from a main header flagged for a packed comment and one file
  // header with no data behind it. This lets the shortened comment area reach the reader
  // unchanged.
  OldArchiveHeader main;
  main.Flags = MHD_COMMENT | OLD_MHD_PACKED_COMMENT;
  main.Comment = area;
  OldFileHeader file;
  file.UnpVer = 2;
  file.Name = "F";
  // The encoders return an optional; the dereference assumes encoding succeeded for these fixed
  // fields.
  std::vector<std::uint8_t> bytes = *EncodeOldArchiveHeader(main);
  const std::vector<std::uint8_t> header = *EncodeOldFileHeader(file);
  bytes.insert(bytes.end(), header.begin(), header.end());
  const std::string path = Dir / "cut.qob";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  Archive archive(Op);
  archive.OpenChecked(path);
  // A broken packed comment reads back as empty and is reported, rather than returning the partly
  // decoded text.
  EXPECT_EQ(archive.ReadArchiveComment(65536), "");
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_COMMENT_BROKEN)));
}

TEST_F(OldFormatTest, CurrentFormatArchiveWithVersion15Entries) {
  const std::string first = SampleText(50000, 10);
  // The second text repeats 30000 bytes of the first, starting at offset 2000, and adds 3000 bytes
  // of noise. As a solid continuation, it can therefore match into the first entry's data.
  const std::string second = first.substr(2000, 30000) + Noise(3000, 11);
  auto bytesOf = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };

  // Separate entries, then one solid stream across two entries.
  RawEntry alone{.Name = "alone.txt", .Packed = EncodeVersion15(bytesOf(first)), .Unpacked = first};
  // A single encoder is kept across both files. StartFile(true) continues its state instead of
  // resetting it, which makes second.txt decodable only after first.txt.
  Version15Encoder encoder;
  encoder.Encode(bytesOf(first));
  RawEntry solidFirst{.Name = "first.txt", .Packed = encoder.FinishFile(), .Unpacked = first};
  encoder.StartFile(true);
  encoder.Encode(bytesOf(second));
  RawEntry solidSecond{.Name = "second.txt", .Packed = encoder.FinishFile(), .Unpacked = second};

  const std::string plain = Dir / "v15.qob";
  WriteRawArchive(plain, {alone});
  EXPECT_EQ(Extract({plain}), EXIT_SUCCESS);
  EXPECT_EQ(Errors(), Names{});
  EXPECT_TRUE(ReadFile(OutFile("alone.txt")) == first);

  StartOver();
  const std::string solid = Dir / "v15solid.qob";
  // Both entries go into one archive written as a solid set, so extraction has to carry the
  // decoder state from first.txt into second.txt.
  WriteRawArchive(solid, {solidFirst, solidSecond}, true);
  EXPECT_EQ(Extract({solid}), EXIT_SUCCESS);
  EXPECT_EQ(Errors(), Names{});
  EXPECT_TRUE(ReadFile(OutFile("first.txt")) == first);
  EXPECT_TRUE(ReadFile(OutFile("second.txt")) == second);
}

}  // namespace
}  // namespace qob::test
