// CabFormat against cabinets made by gcab: the listing is what cabextract lists, the
// cabinet facts are the header's, and damaged cabinets end the listing.

#include "formats/cab/cab_listing.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/formats/external/reader_listing.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// A cabinet of a small text file and a file in a folder, made by gcab in dir.
std::string MakeCabinet(const TempDir& dir) {
  dir.Write("src/a.txt", "hello cabinet\n");
  dir.Write("src/sub/b.bin", std::string(3000, 'x') + "tail");
  const std::string cab = dir / "t.cab";
  CommandOutput("cd '" + (dir / "src") + "' && touch -d '2024-05-06 07:08:10' a.txt sub/b.bin && gcab -cz '" +
                cab + "' a.txt sub/b.bin");
  return cab;
}

// What cabextract -l shows: one "size | dd.mm.yyyy hh:mm:ss | name" line per entry.
std::vector<std::string> ToolListing(const std::string& cab) {
  std::vector<std::string> lines;
  std::istringstream out(CommandOutput("cabextract -l '" + cab + "'"));
  const std::regex row(R"(^\s*(\d+) \| (\S+ \S+) \| (.*)$)");
  for (std::string line; std::getline(out, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row)) lines.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
  }
  return lines;
}

std::vector<std::string> ReaderListing(const Listing& listing) {
  std::vector<std::string> lines;
  for (const ListItem& item : listing.Items)
    lines.push_back(std::to_string(item.UnpackedSize) + " " +
                    LocalTimeText(item.Modified, "%d.%m.%Y %H:%M:%S") + " " + SlashName(item.Name));
  return lines;
}

TEST(CabListing, ListsWhatTheToolListsWithTheCabinetFacts) {
  TempDir dir;
  const std::string cab = MakeCabinet(dir);
  CabFormat reader;
  const Listing listing = ListWith(reader, cab);
  ASSERT_TRUE(listing.Recognised);
  EXPECT_EQ(listing.End, READ_END);
  const std::vector<std::string> expected = ToolListing(cab);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(ReaderListing(listing), expected);

  // Entries have no packed size of their own; the cabinet's file stands for them.
  for (const ListItem& item : listing.Items) EXPECT_EQ(item.PackedSize, 0u);
  EXPECT_EQ(listing.Info.Packed, FileBytes(cab).size());
  EXPECT_EQ(listing.Info.TypeName, "CAB");
  EXPECT_EQ(listing.Info.SfxOffset, 0);
  EXPECT_EQ(listing.Details[0].Version, 1 * 256 + 3);
  EXPECT_EQ(listing.Details[0].Host, "Windows");
  EXPECT_EQ(listing.Details[0].Method, "MSZIP");
  EXPECT_FALSE(listing.Details[0].CrcKnown);
}

TEST(CabListing, FindsACabinetBehindAModule) {
  TempDir dir;
  const std::string cab = MakeCabinet(dir);
  const std::string sfx = dir.Write("sfx.cab", std::string(5000, '\x90') + FileBytes(cab));
  CabFormat reader;
  const Listing listing = ListWith(reader, sfx);
  ASSERT_TRUE(listing.Recognised);
  EXPECT_EQ(listing.Info.SfxOffset, 5000);
  EXPECT_EQ(ReaderListing(listing), ToolListing(cab));
}

TEST(CabListing, RefusesHeadersThatFailTheirChecks) {
  TempDir dir;
  const std::string good = FileBytes(MakeCabinet(dir));
  struct Case {
    const char* What;
    std::size_t Offset;
    char Value;
  };
  const Case cases[] = {
      {"major version 0", 25, 0},
      {"major version 32", 25, 32},
      {"no folders", 26, 0},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    bytes[c.Offset] = c.Value;
    if (c.Offset == 26) bytes[27] = 0;
    CabFormat reader;
    EXPECT_EQ(reader.Bid({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), BID_NONE)
        << c.What;
  }
}

TEST(CabListing, DamagedCabinetsEndTheListing) {
  TempDir dir;
  const std::string good = FileBytes(MakeCabinet(dir));
  const std::size_t firstEntry = static_cast<unsigned char>(good[16]) | static_cast<unsigned char>(good[17])
                                                                            << 8;
  struct Case {
    const char* What;
    std::string Bytes;
    ReadResult End;
    std::size_t Items;
  };
  std::string manyEntries = good;
  manyEntries[28] = '\xFF';  // 65535 entries claimed, two there
  manyEntries[29] = '\xFF';
  std::string noNul = good.substr(0, firstEntry + 16) + std::string(1100, 'n');
  const Case cases[] = {
      {"cut inside the first entry record", good.substr(0, firstEntry + 10), READ_FAILED, 0},
      {"a name without its end", noNul, READ_BROKEN, 0},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Write("bad.cab", c.Bytes);
    CabFormat reader;
    const Listing listing = ListWith(reader, path);
    ASSERT_TRUE(listing.Recognised) << c.What;
    EXPECT_EQ(listing.End, c.End) << c.What;
    EXPECT_EQ(listing.Items.size(), c.Items) << c.What;
  }
  // A count that lies ends where the records do, without reading past the file.
  CabFormat reader;
  const Listing listing = ListWith(reader, dir.Write("many.cab", manyEntries));
  EXPECT_NE(listing.End, READ_OK);
  EXPECT_LT(listing.Items.size(), 100u);
}

}  // namespace
}  // namespace qob::test
