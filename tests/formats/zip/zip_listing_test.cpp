// The ZIP listing reader on archives built field by field: where it finds the ZIP data
// and the directory, what it makes of names, hosts, modes, times and Zip64 sizes, and
// where the list ends on damage.

#include "formats/zip/zip_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/file/dos_time.h"
#include "tests/formats/zip/zip_test_support.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// Last keeps the result that ended the loop and stays READ_END when the reader never opens; Close
// fills Info.
struct Listed {
  bool Opened = false;
  std::vector<ListItem> Items;
  std::vector<ItemDetails> Details;
  ReadResult Last = READ_END;
  ArchiveInfo Info;
};

// Drives the reader as the shell does: Bid and Open on the file's head, ReadItem until a result
// other than READ_OK, then Close. When the bid is BID_NONE or Open fails, Opened stays false and
// nothing is listed.
Listed ListBytes(const TempDir& dir, const std::string& bytes) {
  const std::string path = dir.Write("arc.zip", bytes);
  // Only the first FORMAT_DETECT_BYTES bytes are offered for recognition.
  const std::span<const std::uint8_t> first(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                            std::min(bytes.size(), FORMAT_DETECT_BYTES));
  Listed listed;
  ZipFormat reader;
  if (reader.Bid(first) == BID_NONE || !reader.Open(path, first)) return listed;
  listed.Opened = true;
  // The cap of 100 reads ends the loop for a reader that never stops returning READ_OK.
  for (int guard = 0; guard < 100; ++guard) {
    ListItem item;
    ItemDetails details;
    listed.Last = reader.ReadItem(item, details);
    if (listed.Last != READ_OK) break;
    listed.Items.push_back(item);
    listed.Details.push_back(details);
  }
  // Close runs whatever result ended the loop; it fills the SfxOffset, TypeName and Comment the
  // tests check.
  reader.Close(listed.Info);
  return listed;
}

std::vector<std::string> NamesOf(const Listed& listed) {
  std::vector<std::string> names;
  for (const ListItem& item : listed.Items) names.push_back(item.Name);
  return names;
}

const std::vector<ZipFixtureEntry> TWO_FILES = {{.Name = "a.txt", .Data = "alpha"},
                                                {.Name = "dir/b.txt", .Data = "beta"}};

// Every layout must list both names, the slash shown as a backslash, and end with READ_END;
// SfxOffset is 3000 with the module in front, adjusted or not, and 0 without it.
TEST(ZipListingTest, FindsTheDataAndTheDirectoryInEveryLayout) {
  struct Case {
    const char* What;
    ZipFixtureLayout Layout;
    std::int64_t SfxOffset;
  };
  const std::string stub(3000, 'M');
  const Case cases[] = {
      {"plain", {}, 0},
      {"module in front, offsets adjusted", {.Prefix = stub}, 3000},
      {"module in front, offsets from the ZIP data", {.Prefix = stub, .AdjustOffsets = false}, 3000},
      {"no end record: local headers", {.WithDirectory = false}, 0},
      {"comment far behind the end record", {.Comment = std::string(40000, 'c')}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    const Listed listed = ListBytes(dir, BuildZip(TWO_FILES, c.Layout));
    ASSERT_TRUE(listed.Opened);
    EXPECT_EQ(listed.Last, READ_END);
    EXPECT_EQ(NamesOf(listed), (std::vector<std::string>{"a.txt", "dir\\b.txt"}));
    EXPECT_EQ(listed.Info.SfxOffset, c.SfxOffset);
    EXPECT_EQ(listed.Info.TypeName, "ZIP");
  }
}

// The flag comes from the end record alone, so an archive without a directory reports no comment.
TEST(ZipListingTest, CommentFlagOnlyFromTheEndRecord) {
  TempDir dir;
  EXPECT_TRUE(ListBytes(dir, BuildZip(TWO_FILES, {.Comment = "note"})).Info.Comment);
  EXPECT_FALSE(ListBytes(dir, BuildZip(TWO_FILES)).Info.Comment);
  EXPECT_FALSE(ListBytes(dir, BuildZip(TWO_FILES, {.WithDirectory = false})).Info.Comment);
}

TEST(ZipListingTest, EmptyArchiveListsNothingAndStubWithoutZipDataIsNoZip) {
  TempDir dir;
  // With no entries BuildZip writes only the 22-byte end record, which still opens and lists
  // nothing.
  const Listed empty = ListBytes(dir, BuildZip({}));
  ASSERT_TRUE(empty.Opened);
  EXPECT_TRUE(empty.Items.empty());
  EXPECT_EQ(empty.Last, READ_END);

  // The local header lies beyond the bytes the shell offers for recognition.
  std::string far(FORMAT_DETECT_BYTES + 10, 'M');
  EXPECT_FALSE(ListBytes(dir, far + BuildZip(TWO_FILES)).Opened);
}

TEST(ZipListingTest, DamageEndsTheListWithItsResult) {
  TempDir dir;
  const std::string whole = BuildZip(TWO_FILES);
  // Cut inside the central directory: the end record is gone, the local headers list.
  const Listed cut = ListBytes(dir, whole.substr(0, whole.size() - 30));
  // The 30 bytes take the 22-byte end record and 8 bytes of the last 55-byte central header (46
  // fixed bytes plus the 9-byte name).
  EXPECT_EQ(NamesOf(cut), (std::vector<std::string>{"a.txt", "dir\\b.txt"}));
  // Cut inside the second entry's data: the first is listed, then the archive ends.
  const std::string local = BuildZip(TWO_FILES, {.WithDirectory = false});
  // Two items are still returned, and the read after them reports READ_TRUNCATED.
  const Listed inData = ListBytes(dir, local.substr(0, local.size() - 2));
  ASSERT_EQ(inData.Items.size(), 2u);
  EXPECT_EQ(inData.Last, READ_TRUNCATED);
  // A directory entry whose signature is damaged after the first.
  std::string broken = whole;
  // rfind meets the second entry's central header: local headers carry PK\x03\x04 and the data
  // holds no such bytes.
  const std::size_t second = broken.rfind("PK\x01\x02");
  broken[second + 2] = 'X';
  const Listed damaged = ListBytes(dir, broken);
  EXPECT_EQ(damaged.Items.size(), 1u);
  EXPECT_EQ(damaged.Last, READ_TRUNCATED);
}

// The following next.txt shows that the whole stored name and extra field were stepped over.
TEST(ZipListingTest, NamesByFlagFieldAndHost) {
  const std::string utf8 = "caf\xC3\xA9.txt";  // "café.txt"
  // The Unicode path field: version 1, the CRC-32 of the stored name, the name.
  const auto unicodeField = [](const std::string& stored, const std::string& name) {
    std::string field = "\x75\x70";
    // The CRC covers the stored header name; the field is used only when it matches, so a CRC of
    // old.txt leaves cafe.txt listed.
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())));
    const std::size_t length = 5 + name.size();
    field += static_cast<char>(length & 0xFF);
    field += static_cast<char>(length >> 8);
    field += '\x01';
    for (int i = 0; i < 4; ++i) field += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return field + name;
  };
  struct Case {
    const char* What;
    ZipFixtureEntry Entry;
    std::string Listed;
  };
  const Case cases[] = {
      {"DOS host: code page 437", {.Name = "caf\x82.txt", .Host = 0}, utf8},
      {"NTFS host of version 2.0: code page 437",
       {.Name = "caf\x82.txt", .Host = 11, .VersionMadeBy = 20},
       utf8},
      {"NTFS host of version 2.5: kept",
       {.Name = "caf\x82.txt", .Host = 11, .VersionMadeBy = 25},
       "caf\x82.txt"},
      {"UTF-8 flag on a DOS host", {.Name = utf8, .Host = 0, .Flags = 0x800}, utf8},
      {"Unix host: the bytes", {.Name = utf8, .Host = 3}, utf8},
      {"Unicode path field for its own name",
       {.Name = "cafe.txt", .Host = 0, .Extra = unicodeField("cafe.txt", utf8)},
       utf8},
      {"Unicode path field of another name",
       {.Name = "cafe.txt", .Host = 0, .Extra = unicodeField("old.txt", utf8)},
       "cafe.txt"},
      {"2000-byte name cut to 1023", {.Name = std::string(2000, 'n')}, std::string(1023, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TempDir dir;
    const Listed listed = ListBytes(dir, BuildZip({c.Entry, {.Name = "next.txt", .Data = "x"}}));
    ASSERT_EQ(listed.Items.size(), 2u);
    EXPECT_EQ(listed.Items[0].Name, c.Listed);
    EXPECT_EQ(listed.Items[1].Name, "next.txt");
  }
}

// Host 3, the default, takes the mode from External's high 16 bits; the timestamp field gives the
// odd second that the DOS time's two-second steps cannot hold.
TEST(ZipListingTest, ModesTimesHostsAndVersions) {
  TempDir dir;
  const std::uint32_t utc = 1700000001;  // an odd second, which a DOS time cannot hold
  const Listed listed =
      ListBytes(dir, BuildZip({{.Name = "run.sh",
                                .Data = "#!",
                                .External = (S_IFREG | 0755u) << 16,
                                .Extra = TimestampField(utc)},
                               {.Name = "docs/", .External = (S_IFDIR | 0750u) << 16 | 0x10},
                               {.Name = "old.txt", .Host = 0, .Flags = 1, .External = 0x21},
                               {.Name = "x", .Host = 30}}));
  ASSERT_EQ(listed.Items.size(), 4u);
  EXPECT_EQ(listed.Items[0].UnixMode, S_IFREG | 0755u);
  EXPECT_EQ(listed.Items[0].Modified, utc);
  EXPECT_EQ(listed.Details[0].Host, "Unix");
  // The needed version 20 written by BuildZip lists as 2 * 256 + 0.
  EXPECT_EQ(listed.Details[0].Version, 2 * 256);
  EXPECT_TRUE(listed.Items[1].IsFolder());
  // For the DOS host UnixMode stays 0, the attributes 0x21 pass through, the time comes from the
  // DOS field, and flag bit 0 marks encryption.
  EXPECT_EQ(listed.Items[2].UnixMode, 0u);
  EXPECT_EQ(listed.Items[2].Attributes, 0x21u);
  EXPECT_EQ(listed.Items[2].Modified, FromDosTime(0x5A210000));
  EXPECT_TRUE(listed.Details[2].Encrypted);
  EXPECT_EQ(listed.Details[2].Host, "DOS");
  EXPECT_EQ(listed.Details[3].Host, "");
}

TEST(ZipListingTest, Zip64FieldGivesSizesOver4GB) {
  TempDir dir;
  const std::uint64_t unpacked = 5'000'000'000ull;
  const std::uint64_t packed = 4'500'000'000ull;
  // Central: both sizes marked, so the field holds both, unpacked first.
  std::string field("\x01\x00\x10\x00", 4);
  // Id 1 with a data length of 16, room for two 8-byte values; HeaderSize 0xFFFFFFFF in both size
  // slots sends the reader to them.
  for (std::uint64_t v : {unpacked, packed})
    for (int i = 0; i < 8; ++i) field += static_cast<char>((v >> (8 * i)) & 0xFF);
  // big.bin writes no data, so the claimed sizes are never backed; the next entry still lists with
  // its own 1-byte size.
  const Listed listed =
      ListBytes(dir, BuildZip({{.Name = "big.bin", .Extra = field, .HeaderSize = 0xFFFFFFFF},
                               {.Name = "small", .Data = "s"}}));
  ASSERT_EQ(listed.Items.size(), 2u);
  EXPECT_EQ(listed.Items[0].UnpackedSize, unpacked);
  EXPECT_EQ(listed.Items[0].PackedSize, packed);
  EXPECT_EQ(listed.Items[1].UnpackedSize, 1u);
}

}  // namespace
}  // namespace qob::test
