/*
 * Tests the archive reader. They cover finding the signature with or without a self-extracting
 * module, walking file blocks, reporting broken headers and archives cut short, and passing over
 * subblocks. They also cover normalising names and attributes, reading the old format, refusing
 * changes, and stopping on sizes that would read outside the file. The fixture writes the bytes
 * into a temporary folder and opens them with Open. Walk visits each file with NextBlock, Read and
 * SkipBlock, so CheckFormat must come before it. Rows counts the UI rows that contain a fragment,
 * so a test can check that an event is reported exactly once.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "archive/reader/archive.h"
#include "core/bytes/little_endian.h"
#include "tests/archive/reader/archive_builder.h"
#include "tests/support/recording_ui.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

using test::ArchiveBuilder;

class ArchiveReadTest : public ::testing::Test {
 protected:
  test::RecordingUi Ui;
  Operation Op{Ui};
  test::TempDir Dir;

  // Returns the archive even when opening failed; the EXPECT only records the failure.
  std::unique_ptr<Archive> Open(const std::string& bytes, const std::string& name = "arc.qob") {
    auto archive = std::make_unique<Archive>(Op);
    EXPECT_TRUE(archive->Open(Dir.Write(name, bytes)));
    return archive;
  }

  struct Entry {
    std::string Name;
    std::string Data;
    std::int64_t DataPosition;
    // The defaulted comparison checks name, data and position, so a whole walk can be compared
    // with one EXPECT_EQ.
    bool operator==(const Entry&) const = default;
    // Lets gtest print both entries when a comparison fails.
    friend std::ostream& operator<<(std::ostream& out, const Entry& e) {
      return out << e.Name << " [" << e.Data << "] at " << e.DataPosition;
    }
  };
  // Every file of the archive with the data read where the reader left the file.
  std::vector<Entry> Walk(Archive& archive) {
    std::vector<Entry> entries;
    archive.SkipArchiveHeader();
    while (archive.NextBlock(BLOCK_FILE) > 0) {
      const FileHeaderRecord& header = archive.FileHeader;
      // The buffer is sized to PackSize, but Read returns fewer bytes when the file ends early, so
      // the string is cut to what arrived.
      std::string data(static_cast<std::size_t>(header.PackSize), '\0');
      // NextBlock leaves the position at the file's data, so this is the offset the data is read
      // from.
      std::int64_t position = archive.Tell();
      data.resize(archive.Read(data.data(), data.size()));
      entries.push_back({header.WorkingName, data, position});
      // SkipBlock goes to the next block however much of the data was read.
      archive.SkipBlock();
    }
    return entries;
  }
  int Rows(const std::string& fragment) const {
    int count = 0;
    // The bool from the comparison adds 0 or 1 per row.
    for (const auto& row : Ui.Rows) count += row.Text.find(fragment) != std::string::npos;
    return count;
  }
};

TEST_F(ArchiveReadTest, FindsTheArchiveBehindASelfExtractingModule) {
  for (std::size_t sfx : {std::size_t{0}, std::size_t{40000}}) {
    SCOPED_TRACE(sfx);
    ArchiveBuilder builder;
    builder.Stub(sfx, 0x90).Start().File("a.txt", "first").File("dir/b.txt", "second!");
    auto archive = Open(builder.Str());
    ASSERT_TRUE(archive->CheckFormat(false));
    EXPECT_EQ(archive->SfxSize, sfx);
    // Positions are file offsets, so the data is where the module-less layout puts it
    // plus the module's size.
    std::int64_t firstData = static_cast<std::int64_t>(sfx) + 20 + 32 + 5;
    // Without a module, firstData is 20 + 32 + 5 = 57, after the marker and archive header, a
    // 32-byte header and the name "a.txt". The second data comes 5 + 32 + 9 = 46 bytes later,
    // after "first", a header and the 9-byte "dir/b.txt". Its slash comes back as a backslash.
    std::vector<Entry> expected = {{"a.txt", "first", firstData},
                                   {"dir\\b.txt", "second!", firstData + 5 + 32 + 9}};
    EXPECT_EQ(Walk(*archive), expected);
    EXPECT_TRUE(Ui.Rows.empty()) << "an archive that ends with its last block ends silently";
  }
}

TEST_F(ArchiveReadTest, TheSignatureSearchLooksOnlyInsideItsOneRead) {
  // The search reads 131056 bytes from offset 7: a signature counts only when all its
  // bytes lie in that read.
  struct Case {
    std::size_t Offset;
    bool Old;
    bool Found;
  };
  // The read covers offsets 7 to 131062. A 7-byte marker at 131056 ends at 131062 and is found; at
  // 131057 it would end at 131063. A 4-byte old signature fits at 131059 but not at 131060.
  const Case cases[] = {
      {131056, false, true}, {131057, false, false}, {131063, false, false},
      {131059, true, true},  {131060, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Offset << (c.Old ? " old" : ""));
    ArchiveBuilder builder;
    builder.Stub(c.Offset);
    if (c.Old) {
      OldArchiveHeader header;
      builder.Append(*EncodeOldArchiveHeader(header));
    } else {
      builder.Start();
    }
    auto archive = Open(builder.Str());
    EXPECT_EQ(archive->CheckFormat(false), c.Found);
    if (c.Found) {
      EXPECT_EQ(archive->SfxSize, c.Offset);
      EXPECT_EQ(archive->OldFormat, c.Old);
    }
  }
}

TEST_F(ArchiveReadTest, ABrokenArchiveHeaderIsReportedAndAcceptedOnlyOnRequest) {
  ArchiveBuilder builder;
  builder.Start(MHD_SOLID).File("a", "x");
  builder.Bytes[7 + 3] ^= 0x40;  // a flag bit the checksum covers: now MHD_SOLID | 0x40
  for (bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    Ui.Rows.clear();
    auto archive = Open(builder.Str());
    // CheckFormat returns its argument here: the broken header is rejected unless accepting was
    // asked for, and it is reported once either way.
    EXPECT_EQ(archive->CheckFormat(accept), accept);
    EXPECT_EQ(Rows("Archive header broken"), 1);
    if (accept) {
      EXPECT_TRUE(archive->Solid);
      // Accepting keeps the damaged flags as read, so the stray 0x40 bit comes out as a recovery
      // record.
      EXPECT_TRUE(archive->HasRecoveryRecord);
      EXPECT_EQ(Walk(*archive).size(), 1u);
    }
  }
  Archive missing(Op);
  // Opening a plain file succeeds as a file, but OpenChecked also checks the format and stops the
  // operation with a fatal exit code.
  missing.Open(Dir.Write("plain.txt", "this is no archive at all"));
  try {
    missing.OpenChecked(Dir / "plain.txt");
    FAIL() << "a plain file was taken as an archive";
  } catch (const OperationStopped& stop) {
    EXPECT_EQ(stop.ExitCode(), EXIT_FATAL);
  }
  EXPECT_EQ(Rows("unknown format or damaged"), 1);
}

TEST_F(ArchiveReadTest, AnArchiveCutShortEndsUnexpectedlyOnce) {
  ArchiveBuilder whole;
  whole.Start().File("a", "0123456789").File("b", "abcdefghij");
  const std::string bytes = whole.Str();
  // The second header starts at 20 + 32 + 1 + 10 = 63: after the archive start, the first 32-byte
  // header, the name "a" and its 10 bytes of data.
  const std::size_t secondHeader = 20 + 32 + 1 + 10;
  struct Case {
    const char* Name;
    std::size_t Length;
    std::size_t Entries;
  };
  // Cutting 4 bytes from the end leaves both headers whole, so both entries are found. A cut at 73
  // or at 66 falls inside the second header, so only "a" is.
  const Case cases[] = {
      {"inside the packed data", bytes.size() - 4, 2},
      {"inside a header", secondHeader + 10, 1},
      {"inside a header's first bytes", secondHeader + 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ui.Rows.clear();
    // Op is shared by the cases, so the exit code from the case before is reset.
    Op.ExitCode = 0;
    auto archive = Open(bytes.substr(0, c.Length));
    ASSERT_TRUE(archive->CheckFormat(false));
    EXPECT_EQ(Walk(*archive).size(), c.Entries);
    // Asking again after the end returns 0 and must not add a second report.
    EXPECT_EQ(archive->NextBlock(BLOCK_FILE), 0u);
    EXPECT_EQ(Rows("Unexpected end of archive"), 1);
    EXPECT_EQ(Op.ExitCode, EXIT_CRC);  // the blocks after the cut are lost: damage
  }
}

TEST_F(ArchiveReadTest, SubblocksComeWithTheFileOnlyWhenAskedFor) {
  ArchiveBuilder builder;
  builder.Start().File("a", "AAAA").Subblock("sub-data").Recovery().File("b", "BB");
  auto archive = Open(builder.Str());
  ASSERT_TRUE(archive->CheckFormat(false));
  EXPECT_EQ(Walk(*archive),
            (std::vector<Entry>{{"a", "AAAA", 53}, {"b", "BB", 53 + 4 + 22 + 8 + 26 + 512 + 33}}));

  archive->SkipArchiveHeader();
  // WITH_SUBBLOCKS makes NextBlock stop at subblocks too, but not at the recovery record.
  ASSERT_GT(archive->NextBlock(WITH_SUBBLOCKS | BLOCK_FILE), 0u);
  EXPECT_EQ(archive->FileHeader.WorkingName, "a");
  archive->SkipBlock();
  ASSERT_GT(archive->NextBlock(WITH_SUBBLOCKS | BLOCK_FILE), 0u);
  EXPECT_EQ(archive->CurrentBlock.HeadType, BLOCK_SUBBLOCK);
  EXPECT_EQ(archive->FileHeader.WorkingName, "a") << "a subblock must leave the file header alone";
  EXPECT_EQ(archive->Tell(), archive->CurrentBlockPos) << "a subblock is left at its start";
  // The subblock's own header is read only on request, which is why NextBlock left the position at
  // the block's start.
  ASSERT_GT(archive->ReadBlockHeader(BLOCK_SUBBLOCK), 0u);
  EXPECT_EQ(archive->SubHeader.SubType, SUBBLOCK_MAC_INFO);
  archive->SkipBlock();
  ASSERT_GT(archive->NextBlock(WITH_SUBBLOCKS | BLOCK_FILE), 0u);
  EXPECT_EQ(archive->FileHeader.WorkingName, "b") << "the recovery record is passed over";
  EXPECT_TRUE(Ui.Rows.empty());
}

// A rewrite walks the old archive while it writes the new one, and a listing may read
// beside an extraction: each archive of one operation holds its own entry in hand, and
// a volume's look-ahead at its first file header leaves that entry alone.
TEST_F(ArchiveReadTest, ArchivesOfOneOperationKeepTheirOwnEntryInHand) {
  ArchiveBuilder plain;
  plain.Start().File("one", "1111").File("two", "22");
  ArchiveBuilder laterVolume;
  // A first file that continues from an earlier volume marks this archive as a later volume.
  laterVolume.Start(MHD_VOLUME).File("part", "xyz", LHD_SPLIT_BEFORE);
  auto first = Open(plain.Str(), "plain.qob");
  auto second = Open(laterVolume.Str(), "volume.q00");

  ASSERT_TRUE(first->CheckFormat(false));
  first->SkipArchiveHeader();
  ASSERT_GT(first->NextBlock(BLOCK_FILE), 0u);
  ASSERT_TRUE(second->CheckFormat(false));
  // CheckFormat looks ahead at the first file header to set NotFirstVolume.
  EXPECT_TRUE(second->NotFirstVolume);
  EXPECT_TRUE(second->FileHeader.WorkingName.empty()) << "the look-ahead read into the entry in hand";
  second->SkipArchiveHeader();
  ASSERT_GT(second->NextBlock(BLOCK_FILE), 0u);

  // Reading the second archive did not touch the first one's header.
  EXPECT_EQ(first->FileHeader.WorkingName, "one");
  EXPECT_EQ(first->FileHeader.PackSize, 4);
  EXPECT_EQ(second->FileHeader.WorkingName, "part");
  first->SkipBlock();
  ASSERT_GT(first->NextBlock(BLOCK_FILE), 0u);
  EXPECT_EQ(first->FileHeader.WorkingName, "two");
  EXPECT_EQ(second->FileHeader.WorkingName, "part");
}

TEST_F(ArchiveReadTest, BrokenFileHeadersAreReportedAndStillReturned) {
  ArchiveBuilder longName;
  longName.Start().File(std::string(2000, 'n'), "data").File("next", "x");
  ArchiveBuilder badChecksum;
  badChecksum.Start().File("damaged", "data").File("next", "x");
  // Byte 20 of the first file header lies inside the fields its checksum covers.
  badChecksum.Bytes[20 + 20] ^= 1;  // a bit of the time field

  for (auto* builder : {&longName, &badChecksum}) {
    Ui.Rows.clear();
    auto archive = Open(builder->Str());
    ASSERT_TRUE(archive->CheckFormat(false));
    std::vector<Entry> entries = Walk(*archive);
    ASSERT_EQ(entries.size(), 2u);
    // The 2000-character name comes back cut to at most 1023 characters.
    EXPECT_LE(entries[0].Name.size(), 1023u);
    EXPECT_EQ(entries[0].Data, "data");
    EXPECT_EQ(entries[1].Name, "next");
    // The damaged header is still returned, and the walk goes on to "next".
    EXPECT_TRUE(archive->BrokenFileHeader);
    // Only the one broken header is reported, and the row names the archive it came from.
    ASSERT_EQ(Ui.Rows.size(), 1u);
    EXPECT_NE(Ui.Rows[0].Text.find("header broken"), std::string::npos);
    EXPECT_EQ(Ui.Rows[0].Archive, Dir / "arc.qob");
  }
}

TEST_F(ArchiveReadTest, EntriesAreNormalisedForTheOperations) {
  ArchiveBuilder builder;
  builder.Start();
  FileHeaderRecord folder;  // an old version marks folders by attribute only
  folder.UnpVer = 15;
  folder.FileAttr = 0x10;
  folder.HostOS = HOST_WIN32;
  folder.StoredName = "Dir/Sub";
  builder.Append(*EncodeFileHeader(folder));
  FileHeaderRecord foreign;  // attributes of an unknown host mean nothing here
  foreign.UnpVer = 20;
  foreign.FileAttr = 0x1FF;
  foreign.HostOS = 9;
  foreign.StoredName = "Dir/Sub/Ünïcode.txt";
  builder.Append(*EncodeFileHeader(foreign));

  // Name case is applied as headers are read, so it is set before opening. StoredName keeps the
  // form written in the archive.
  Op.EditCommand().NameCase = NAMECASE_UPPER;
  auto archive = Open(builder.Str());
  ASSERT_TRUE(archive->CheckFormat(false));
  archive->SkipArchiveHeader();
  ASSERT_GT(archive->NextBlock(BLOCK_FILE), 0u);
  // Slashes become backslashes and letters are upper-cased. The folder flag comes from attribute
  // 0x10 alone.
  EXPECT_EQ(archive->FileHeader.WorkingName, "DIR\\SUB");
  EXPECT_EQ(archive->FileHeader.StoredName, "Dir/Sub");
  EXPECT_TRUE(IsFolderEntry(archive->FileHeader.Flags));
  archive->SkipBlock();
  ASSERT_GT(archive->NextBlock(BLOCK_FILE), 0u);
  EXPECT_EQ(archive->FileHeader.WorkingName, "DIR\\SUB\\ÜNÏCODE.TXT");
  // Attribute 0x1FF from host 9 is replaced by the plain-file value 0x20.
  EXPECT_EQ(archive->FileHeader.FileAttr, 0x20u);
}

TEST_F(ArchiveReadTest, OldFormatArchivesAreReadAndNeverChanged) {
  ArchiveBuilder builder;
  OldArchiveHeader main;
  main.Flags = MHD_SOLID;
  builder.Append(*EncodeOldArchiveHeader(main));
  for (auto [name, data] : {std::pair{"OLD.TXT", "old data"}, std::pair{"TWO.TXT", "22"}}) {
    OldFileHeader header;
    // Stored data: packed and unpacked sizes are both the text length.
    header.PackSize = header.UnpSize = static_cast<std::uint32_t>(std::string_view(data).size());
    header.UnpVer = 2;
    header.Method = 0;
    header.Name = name;
    header.NameSize = static_cast<std::uint8_t>(header.Name.size());
    builder.Append(*EncodeOldFileHeader(header)).Text(data);
  }
  auto archive = Open(builder.Str());
  ASSERT_TRUE(archive->CheckFormat(false));
  EXPECT_TRUE(archive->OldFormat);
  EXPECT_TRUE(archive->Solid);
  std::vector<Entry> entries = Walk(*archive);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Name, "OLD.TXT");
  EXPECT_EQ(entries[0].Data, "old data");
  EXPECT_EQ(entries[1].Data, "22");
  // The old header's version 2 and method 0 come out as version 13 and METHOD_STORE.
  EXPECT_EQ(archive->FileHeader.UnpVer, 13);
  EXPECT_EQ(archive->FileHeader.Method, METHOD_STORE);
  EXPECT_TRUE(Ui.Rows.empty());

  // The old format is refused even with both allowances given.
  EXPECT_TRUE(archive->RefusesChange(ALLOW_LOCKED | ALLOW_ANY_VOLUME));
  EXPECT_TRUE(Ui.Reported("Cannot modify old format"));
}

TEST_F(ArchiveReadTest, ChangesAreRefusedByLockAndVolume) {
  struct Case {
    const char* Name;
    std::uint16_t ArchiveFlags;
    std::uint16_t FirstFileFlags;
    unsigned Allowance;
    const char* Refusal;  // null: allowed
  };
  // Locking is refused unless ALLOW_LOCKED is given. A first volume needs ALLOW_FIRST_VOLUME, and
  // a later volume needs ALLOW_ANY_VOLUME.
  const Case cases[] = {
      {"plain", 0, 0, 0, nullptr},
      {"locked", MHD_LOCK, 0, 0, "Cannot modify locked archive"},
      {"locked, allowed", MHD_LOCK, 0, ALLOW_LOCKED, nullptr},
      {"first volume", MHD_VOLUME, LHD_SPLIT_AFTER, 0, "Cannot modify volume"},
      {"first volume, first allowed", MHD_VOLUME, LHD_SPLIT_AFTER, ALLOW_FIRST_VOLUME, nullptr},
      {"second volume, first allowed", MHD_VOLUME, LHD_SPLIT_BEFORE, ALLOW_FIRST_VOLUME,
       "Cannot modify volume"},
      {"second volume, any allowed", MHD_VOLUME, LHD_SPLIT_BEFORE, ALLOW_ANY_VOLUME, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Ui.Rows.clear();
    ArchiveBuilder builder;
    builder.Start(c.ArchiveFlags).File("part", "xyz", c.FirstFileFlags);
    auto archive = Open(builder.Str());
    ASSERT_TRUE(archive->CheckFormat(false));
    EXPECT_EQ(archive->NotFirstVolume, (c.FirstFileFlags & LHD_SPLIT_BEFORE) != 0);
    // Offset 20 is the end of the marker and archive header, where the walk starts.
    EXPECT_EQ(archive->Tell(), 20) << "the look-ahead puts the position back";
    EXPECT_EQ(archive->RefusesChange(c.Allowance), c.Refusal != nullptr);
    if (c.Refusal) {
      EXPECT_TRUE(Ui.Reported(c.Refusal));
    }
  }
}

TEST_F(ArchiveReadTest, ReadOnlyArchivesAreNotWritable) {
  auto archive = Open(ArchiveBuilder().Start().Str());
  EXPECT_TRUE(archive->CheckWritable());
  // CheckWritable goes by the file's permissions on disk, checked each time it is called.
  std::filesystem::permissions(Dir / "arc.qob", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(archive->CheckWritable());
  EXPECT_TRUE(Ui.Reported("is read-only"));
}

TEST_F(ArchiveReadTest, HostileSizesEndTheWalkWithoutReadingOutside) {
  // A header size below 7 and a packed size that would wrap the position around.
  ArchiveBuilder tiny;
  tiny.Start().File("ok", "1");
  // The walk stops at this block, so only "ok" is returned.
  tiny.Append({0, 0, BLOCK_FILE, 0, 0x80, 3, 0});
  ArchiveBuilder wrap;
  wrap.Start();
  FileHeaderRecord huge;
  // Adding this size to the data position would overflow int64, so the walk stops and returns
  // neither "huge" nor "after".
  huge.PackSize = INT64_MAX - 10;
  huge.StoredName = "huge";
  wrap.Append(*EncodeFileHeader(huge)).File("after", "2");
  for (auto [builder, entries] : {std::pair{&tiny, 1u}, std::pair{&wrap, 0u}}) {
    auto archive = Open(builder->Str());
    ASSERT_TRUE(archive->CheckFormat(false));
    EXPECT_EQ(Walk(*archive).size(), entries);
  }
}

}  // namespace
}  // namespace qob
