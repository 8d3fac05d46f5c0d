// The QOB listing reader over archives written byte by byte.

#include "formats/qob/qob_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/format/archive_header.h"
#include "archive/format/marker_block.h"
#include "core/file/dos_time.h"
#include "tests/formats/raw_qob_archive.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// End keeps the first result that was not READ_OK. It stays READ_OK only if the guard in ListFile
// ran out first.
struct Listing {
  bool Opened = false;
  std::vector<ListItem> Items;
  std::vector<ItemDetails> Details;
  ReadResult End = READ_OK;
  ArchiveInfo Info;
  bool Volume = false;
};

// Lists the file as the shell does: the reader sees at most the first 131072 bytes.
Listing ListFile(const std::string& path) {
  // ReadItem gets no bytes of its own, so items past the detection window are read by the reader
  // from the path given to Open.
  const std::string bytes = TempDir::Read(path);
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  QobFormat reader;
  Listing listing;
  listing.Opened = reader.Open(path, {data, std::min(bytes.size(), FORMAT_DETECT_BYTES)});
  if (!listing.Opened) return listing;
  // The cap of 1000 reads keeps a reader that never reports an end from hanging the test.
  for (int guard = 0; guard < 1000; ++guard) {
    ListItem item;
    ItemDetails details;
    listing.End = reader.ReadItem(item, details);
    if (listing.End != READ_OK) break;
    listing.Items.push_back(item);
    listing.Details.push_back(details);
  }
  // Read before Close, which fills Info.
  listing.Volume = reader.IsVolume();
  reader.Close(listing.Info);
  return listing;
}

Listing ListBytes(const std::string& bytes) {
  // Every call writes its own TempDir under the same name, so cases never share a file.
  TempDir dir;
  return ListFile(dir.Write("a.qob", bytes));
}

std::vector<std::string> Names(const Listing& listing) {
  std::vector<std::string> names;
  for (const ListItem& item : listing.Items) names.push_back(item.Name);
  return names;
}

TEST(QobListingTest, ReportsEveryFieldOfAFileHeaderAndPassesOverOtherBlocks) {
  // Data "hello" gives the packed size of 5, while UnpackedLow sets the unpacked 12 on its own.
  // The 0x40 in Flags is the dictionary code that maps to 256 KB (see the dictionary test).
  RawEntry first{.Name = "docs\\a.txt",
                 .Data = "hello",
                 .Flags = LHD_PASSWORD | LHD_COMMENT | LHD_SPLIT_AFTER | 0x40,
                 .Attributes = FILE_ATTR_ARCHIVE | FILE_ATTR_READONLY,
                 .Version = 20,
                 .UnpackedLow = 12};
  RawEntry second{
      .Name = "b.bin", .Data = "xy", .Flags = LHD_SPLIT_BEFORE, .Host = HOST_MSDOS, .Version = 15};
  // The block of type 9 between the two file blocks must be passed over without producing an item.
  const Listing listing =
      ListBytes(RawMarkerAndMain() + RawFileBlock(first) + RawOtherBlock(9) + RawFileBlock(second));

  ASSERT_TRUE(listing.Opened);
  EXPECT_EQ(listing.End, READ_END);
  ASSERT_EQ(listing.Items.size(), 2u);
  const ListItem& item = listing.Items[0];
  EXPECT_EQ(item.Name, "docs\\a.txt");
  EXPECT_EQ(item.PackedSize, 5u);
  EXPECT_EQ(item.UnpackedSize, 12u);
  EXPECT_EQ(item.Attributes, FILE_ATTR_ARCHIVE | FILE_ATTR_READONLY);
  EXPECT_EQ(item.Modified, FromDosTime(RAW_TIME));
  const ItemDetails& details = listing.Details[0];
  EXPECT_EQ(details.Host, "Windows");
  EXPECT_TRUE(details.Encrypted);
  EXPECT_TRUE(details.HasComment);
  EXPECT_FALSE(details.ContinuedBefore);
  EXPECT_TRUE(details.ContinuedAfter);
  EXPECT_EQ(details.Dictionary, 256);
  // Version 20 splits into tens and units: 2 * 256 + 0. The second entry's 15 becomes 1 * 256 + 5.
  EXPECT_EQ(details.Version, 2 * 256 + 0);

  EXPECT_EQ(listing.Items[1].Name, "b.bin");
  EXPECT_EQ(listing.Details[1].Host, "DOS");
  EXPECT_TRUE(listing.Details[1].ContinuedBefore);
  EXPECT_FALSE(listing.Details[1].Encrypted);
  EXPECT_EQ(listing.Details[1].Version, 1 * 256 + 5);
}

TEST(QobListingTest, HostDecidesWhetherStoredAttributesCount) {
  struct Case {
    std::uint8_t Host;
    std::uint16_t Flags;
    std::uint32_t Stored;
    std::uint32_t Expected;
    std::string HostName;
  };
  const std::vector<Case> cases = {
      {HOST_MSDOS, 0, 0x21, 0x21, "DOS"},
      {HOST_OS2, 0, 0x03, 0x03, "OS/2"},
      {HOST_WIN32, LHD_DIRECTORY, 0x10, 0x10, "Windows"},
      // From Unix on, the stored attributes are the other system's: only the folder mark counts.
      {HOST_UNIX, LHD_DIRECTORY, 0x41ED, FILE_ATTR_FOLDER, "Unix"},
      {HOST_UNIX, 0x40, 0x10, FILE_ATTR_ARCHIVE, "Unix"},
      {HOST_MACOS, 0, 0x01, FILE_ATTR_ARCHIVE, "MacOS"},
      {HOST_BEOS, 0, 0x01, FILE_ATTR_ARCHIVE, "BeOS"},
      {9, LHD_DIRECTORY, 0, FILE_ATTR_FOLDER, ""},
  };
  // Hosts up to Windows keep the stored attributes as they are. From Unix on, the result is
  // FILE_ATTR_FOLDER for a directory and FILE_ATTR_ARCHIVE otherwise. Unknown host 9 gets an empty
  // name.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Host));
    const Listing listing =
        ListBytes(RawQobArchive({{.Name = "n", .Flags = c.Flags, .Host = c.Host, .Attributes = c.Stored}}));
    ASSERT_EQ(listing.Items.size(), 1u);
    EXPECT_EQ(listing.Items[0].Attributes, c.Expected);
    EXPECT_EQ(listing.Details[0].Host, c.HostName);
  }
}

TEST(QobListingTest, DictionaryCodesBeyondTheLargestReportTheSmallest) {
  // Code 0x00 gives 64 KB, and each step of 0x20 doubles it up to 0x80 for 1024 KB. Codes 0xA0 to
  // 0xE0 fall back to 64 KB.
  const std::vector<std::pair<std::uint16_t, int>> cases = {
      {0x00, 64}, {0x20, 128}, {0x40, 256}, {0x60, 512}, {0x80, 1024}, {0xA0, 64}, {0xC0, 64}, {0xE0, 64}};
  for (const auto& [flags, kb] : cases) {
    SCOPED_TRACE(flags);
    const Listing listing = ListBytes(RawQobArchive({{.Name = "n", .Flags = flags}}));
    ASSERT_EQ(listing.Details.size(), 1u);
    EXPECT_EQ(listing.Details[0].Dictionary, kb);
  }
}

TEST(QobListingTest, HowAListingEnds) {
  const std::string good = RawFileBlock({.Name = "good.txt", .Data = "data"});
  const std::string complete = RawMarkerAndMain() + good + good;
  struct Case {
    std::string Name;
    std::string Bytes;
    std::size_t Items;
    ReadResult End;
  };
  // Cuts inside a header or a name drop that entry, giving READ_TRUNCATED. Missing packed data
  // still lists the entry but ends truncated. Sizes or positions that cannot be right give
  // READ_BROKEN, and the items before them stay listed.
  const std::vector<Case> cases = {
      {"complete", complete, 2, READ_END},
      {"cut inside the second header", complete.substr(0, complete.size() - good.size() + 10), 1,
       READ_TRUNCATED},
      {"cut inside the second name", complete.substr(0, complete.size() - 6), 1, READ_TRUNCATED},
      {"packed data past the end", RawMarkerAndMain() + good + good.substr(0, good.size() - 2), 2,
       READ_TRUNCATED},
      {"cut inside a short block header", RawMarkerAndMain() + good + RawOtherBlock(0).substr(0, 5), 1,
       READ_TRUNCATED},
      {"name size of 1024", RawMarkerAndMain() + good + RawFileBlock({.Name = std::string(1024, 'n')}), 1,
       READ_BROKEN},
      {"name longer than its header",
       RawMarkerAndMain() + good + RawFileBlock({.Name = "abc", .NameSize = 40}) + std::string(64, 'z'), 1,
       READ_BROKEN},
      {"block that does not advance", RawMarkerAndMain() + good + std::string("\0\0\x77\0\0\0\0", 7) + good,
       1, READ_BROKEN},
      // A high packed half that would carry the next position beyond any file offset.
      {"impossible 64-bit size",
       RawMarkerAndMain() + RawFileBlock({.Name = "big", .Flags = LHD_LARGE, .PackHigh = 0xFFFFFFFF}), 0,
       READ_BROKEN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const Listing listing = ListBytes(c.Bytes);
    ASSERT_TRUE(listing.Opened);
    EXPECT_EQ(listing.Items.size(), c.Items);
    // Every case opens; only the item count and the reason the listing ended differ.
    EXPECT_EQ(listing.End, c.End);
  }
}

TEST(QobListingTest, JoinsTheHighHalvesOfLargeSizes) {
  const Listing listing = ListBytes(RawQobArchive({{.Name = "big",
                                                    .Data = "abc",
                                                    .Flags = LHD_LARGE,
                                                    .UnpackedLow = 7,
                                                    .PackHigh = 1,
                                                    .UnpackHigh = 2}}));
  ASSERT_EQ(listing.Items.size(), 1u);
  // PackHigh 1 with 3 bytes of data: (1 << 32) + 3 = 4294967299. The unpacked size is (2 << 32) +
  // 7 = 8589934599.
  EXPECT_EQ(listing.Items[0].PackedSize, (1ull << 32) + 3);
  EXPECT_EQ(listing.Items[0].UnpackedSize, (2ull << 32) + 7);
  // The packed data said to follow is not there.
  EXPECT_EQ(listing.End, READ_TRUNCATED);
}

TEST(QobListingTest, ArchiveFactsComeFromTheMainHeader) {
  // Each main header flag reaches its own ArchiveInfo field, with MHD_PROTECT shown as
  // RecoveryRecord. Authenticity stays false, and solid is also copied into each item's details.
  const Listing flagged = ListBytes(RawQobArchive(
      {{.Name = "n"}}, {.Flags = MHD_VOLUME | MHD_COMMENT | MHD_LOCK | MHD_SOLID | MHD_PROTECT}));
  EXPECT_EQ(flagged.Info.TypeName, "QOB");
  EXPECT_TRUE(flagged.Volume);
  EXPECT_TRUE(flagged.Info.Volume);
  EXPECT_TRUE(flagged.Info.Comment);
  EXPECT_TRUE(flagged.Info.Locked);
  EXPECT_TRUE(flagged.Info.Solid);
  EXPECT_TRUE(flagged.Info.RecoveryRecord);
  EXPECT_FALSE(flagged.Info.Authenticity);
  ASSERT_EQ(flagged.Details.size(), 1u);
  EXPECT_TRUE(flagged.Details[0].SolidArchive);

  const Listing plain = ListBytes(RawQobArchive({{.Name = "n"}}));
  EXPECT_FALSE(plain.Volume);
  EXPECT_FALSE(plain.Info.Locked);
  EXPECT_FALSE(plain.Info.Authenticity);
  // A position in either reserved field is an authenticity block.
  EXPECT_TRUE(ListBytes(RawQobArchive({}, {.Reserved1 = 1})).Info.Authenticity);
  // Either reserved field alone is enough; the other stays zero.
  EXPECT_TRUE(ListBytes(RawQobArchive({}, {.Reserved2 = 0x1234})).Info.Authenticity);
}

TEST(QobListingTest, FindsTheArchiveBehindAModuleWithinTheFirstBytes) {
  const std::string archive = RawQobArchive({{.Name = "inside.txt", .Data = "x"}});
  // The 5000 bytes in front become SfxOffset, and items are still read from behind them.
  const Listing sfx = ListBytes(std::string(5000, 'M') + archive);
  ASSERT_TRUE(sfx.Opened);
  EXPECT_EQ(sfx.Info.SfxOffset, 5000);
  ASSERT_EQ(sfx.Items.size(), 1u);
  EXPECT_EQ(sfx.Items[0].Name, "inside.txt");

  EXPECT_EQ(ListBytes(archive).Info.SfxOffset, 0);
  // An archive starting just past the detection window is not found at all.
  EXPECT_FALSE(ListBytes(std::string(FORMAT_DETECT_BYTES, 'M') + archive).Opened);
  EXPECT_FALSE(ListBytes("not an archive at all").Opened);
  // A marker with no room for its main header is no archive.
  EXPECT_FALSE(ListBytes(RawMarkerAndMain().substr(0, 12)).Opened);
}

// The marker and a main header whose checksum is right, as the writers make them.
std::string CheckedMarkerAndMain() {
  // A default header encoded by the real encoder, so its checksum holds. The RawQobArchive main
  // headers in the cases below fail theirs.
  ArchiveHeader header;
  return std::string(MARKER_BLOCK.begin(), MARKER_BLOCK.end()) + RawBytes(*EncodeArchiveHeader(header));
}

TEST(QobListingTest, BidsByTheSignatureAndTheHeaderBehindIt) {
  const std::string module(3000, 'M');
  const std::string old = RawOldArchive({{.Name = "A", .Data = "1"}});
  struct Case {
    std::string Name;
    std::string Bytes;
    FormatBid Bid;
  };
  // Bids in falling strength: a checked header, then the signature alone, then the older layout
  // behind a module as only a weak bid, then none. A 12-byte marker prefix still bids on its
  // signature; the 7-byte one does not.
  const std::vector<Case> cases = {
      {"checked header", CheckedMarkerAndMain(), BID_CHECKED_HEADER},
      {"checked header behind a module", module + CheckedMarkerAndMain(), BID_CHECKED_HEADER},
      {"header that fails its checksum", RawQobArchive({{.Name = "n"}}), BID_SIGNATURE},
      {"marker with its header cut off", RawMarkerAndMain().substr(0, 12), BID_SIGNATURE},
      {"older layout", old, BID_SIGNATURE},
      {"older layout behind a module", module + old, BID_WEAK},
      {"marker with nothing behind it", RawMarkerAndMain().substr(0, 7), BID_NONE},
      {"marker beyond the first bytes", std::string(FORMAT_DETECT_BYTES, 'M') + CheckedMarkerAndMain(),
       BID_NONE},
      {"text", "not an archive at all", BID_NONE},
      {"nothing", "", BID_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto* data = reinterpret_cast<const std::uint8_t*>(c.Bytes.data());
    // Bid is given the same clipped window that Open gets in ListFile.
    EXPECT_EQ(QobFormat().Bid({data, std::min(c.Bytes.size(), FORMAT_DETECT_BYTES)}), c.Bid);
  }
}

TEST(QobListingTest, ListsTheOlderLayout) {
  // Only names, data, flags and attributes are set here, so the host, version and dictionary
  // checked below come from how the reader handles the older layout. The main flags MHD_SOLID |
  // MHD_LOCK show up as SolidArchive and Locked.
  const Listing listing = ListBytes(
      RawOldArchive({{.Name = "OLD.TXT", .Data = "12345", .Flags = LHD_PASSWORD, .Attributes = 0x21},
                     {.Name = "B", .Data = ""}},
                    MHD_SOLID | MHD_LOCK));
  ASSERT_TRUE(listing.Opened);
  EXPECT_EQ(listing.End, READ_END);
  ASSERT_EQ(listing.Items.size(), 2u);
  EXPECT_EQ(listing.Items[0].Name, "OLD.TXT");
  EXPECT_EQ(listing.Items[0].PackedSize, 5u);
  EXPECT_EQ(listing.Items[0].Attributes, 0x21u);
  EXPECT_EQ(listing.Items[0].Modified, FromDosTime(RAW_TIME));
  EXPECT_EQ(listing.Details[0].Host, "DOS");
  EXPECT_EQ(listing.Details[0].Version, 259);
  EXPECT_EQ(listing.Details[0].Dictionary, 64);
  EXPECT_TRUE(listing.Details[0].Encrypted);
  EXPECT_TRUE(listing.Details[0].SolidArchive);
  EXPECT_FALSE(listing.Details[1].Encrypted);
  EXPECT_TRUE(listing.Info.Locked);
}

TEST(QobListingTest, ListsAVolumeSetFromItsFirstVolumeAndEachEntryOnce) {
  TempDir dir;
  const RawMainHeader volume{.Flags = MHD_VOLUME};
  // Kept as a lambda because a.qob is deleted below and then written again.
  const auto writeFirst = [&] {
    dir.Write("a.qob",
              RawQobArchive({{.Name = "first.txt", .Data = "1"},
                             {.Name = "x", .Data = "abc", .Flags = LHD_SPLIT_AFTER, .UnpackedLow = 6}},
                            volume));
  };
  writeFirst();
  dir.Write("a.q00",
            RawQobArchive(
                {{.Name = "x", .Data = "de", .Flags = LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER, .UnpackedLow = 6}},
                volume));
  dir.Write("a.q01", RawQobArchive({{.Name = "x", .Data = "f", .Flags = LHD_SPLIT_BEFORE, .UnpackedLow = 6},
                                    {.Name = "y", .Data = "g"}},
                                   volume));

  struct Named {
    const char* Name;
    std::string FirstVolume;
    int Number;
  };
  // Opening the last volume makes the reader go back to a.qob. FirstVolume is then set, and
  // VolumeNumber counts from 1 for a.qob.
  for (const Named& named : {Named{"a.qob", "", 1}, Named{"a.q01", dir / "a.qob", 3}}) {
    SCOPED_TRACE(named.Name);
    const Listing listing = ListFile(dir / named.Name);
    ASSERT_EQ(Names(listing), (std::vector<std::string>{"first.txt", "x", "y"}));
    EXPECT_EQ(listing.End, READ_END);
    // The parts of x are joined into one item: 3 + 2 + 1 = 6 packed bytes, with neither
    // continuation flag left set.
    EXPECT_EQ(listing.Items[1].PackedSize, 6u);
    EXPECT_EQ(listing.Items[1].UnpackedSize, 6u);
    EXPECT_FALSE(listing.Details[1].ContinuedBefore);
    EXPECT_FALSE(listing.Details[1].ContinuedAfter);
    EXPECT_EQ(listing.Info.FirstVolume, named.FirstVolume);
    EXPECT_EQ(listing.Info.VolumeNumber, named.Number);
    EXPECT_EQ(listing.Info.VolumesRead, 3);
    EXPECT_FALSE(listing.Info.StartsEarlier);
    EXPECT_EQ(listing.Info.MissingVolume, "");
  }

  // Without the first volume: what is there, and the set said to start earlier.
  std::filesystem::remove(dir / "a.qob");
  const Listing later = ListFile(dir / "a.q00");
  ASSERT_EQ(Names(later), (std::vector<std::string>{"x", "y"}));
  // Only the parts in a.q00 and a.q01 remain, 2 + 1 = 3. VolumeNumber is 0 because the set starts
  // earlier.
  EXPECT_EQ(later.Items[0].PackedSize, 3u);
  EXPECT_TRUE(later.Details[0].ContinuedBefore);
  EXPECT_TRUE(later.Info.StartsEarlier);
  EXPECT_EQ(later.Info.VolumeNumber, 0);
  EXPECT_EQ(later.Info.VolumesRead, 2);

  // A volume missing further on: the entry that goes on there is marked, the name given.
  writeFirst();
  std::filesystem::remove(dir / "a.q01");
  const Listing cut = ListFile(dir / "a.qob");
  ASSERT_EQ(Names(cut), (std::vector<std::string>{"first.txt", "x"}));
  // The parts found are 3 + 2 = 5 bytes. The missing a.q01 stops the listing before y, yet it
  // still ends as READ_END.
  EXPECT_EQ(cut.Items[1].PackedSize, 5u);
  EXPECT_TRUE(cut.Details[1].ContinuedAfter);
  EXPECT_EQ(cut.Info.MissingVolume, dir / "a.q01");
  EXPECT_EQ(cut.End, READ_END);
}

TEST(QobListingTest, ListsAndMarksAHeaderThatFailsItsChecksum) {
  const Listing listing = ListBytes(RawQobArchive(
      {{.Name = "good.txt", .Data = "1"}, {.Name = "bad.txt", .Data = "2", .BrokenChecksum = true}}));
  ASSERT_EQ(Names(listing), (std::vector<std::string>{"good.txt", "bad.txt"}));
  EXPECT_FALSE(listing.Details[0].HeaderBroken);
  EXPECT_TRUE(listing.Details[1].HeaderBroken);
  EXPECT_EQ(listing.End, READ_END);
}

}  // namespace
}  // namespace qob::test
