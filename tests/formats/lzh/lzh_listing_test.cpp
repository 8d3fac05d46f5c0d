// LzhFormat on archives written by the test writer: levels 0, 1 and 2, folders from
// the folder extended header, the listing as "lha v" shows it, and headers that lie.

#include "formats/lzh/lzh_listing.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "tests/formats/external/reader_listing.h"
#include "tests/formats/lzh/lzh_test_writer.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// Each entry is written at the header level in its fourth field, with an optional folder. The
// entry with an empty name and true is a folder entry of its own, listed as "a\\b\\".
const std::vector<LzhEntry> MIXED_LEVELS = {
    {"zero.txt", "", "level zero\n", 0},
    {"one.txt", "", "level one\n", 1},
    {"two.txt", "", "level two\n", 2},
    {"deep.txt", "a/b", "in a folder\n", 2},
    {"", "a/b", "", 2, true},
    {"old.txt", "c", "in a folder, level one\n", 1},
};

// What "lha v" shows: packed and unpacked size, method, CRC and name of each entry.
std::vector<std::string> ToolListing(const std::string& archive) {
  std::vector<std::string> lines;
  std::istringstream out(CommandOutput("lha v '" + archive + "'"));
  // The optional group lets rows with one more leading column match too. The captures are packed
  // size, unpacked size, method, CRC and name.
  const std::regex row(R"(^\S+\s+(?:\S+\s+)?(\d+)\s+(\d+)\s+\S+ (-lh.-) (\S+)\s+\S+ \S+\s+\S+ (.*)$)");
  for (std::string line; std::getline(out, line);) {
    std::smatch m;
    if (std::regex_match(line, m, row))
      lines.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " + m[5].str());
  }
  return lines;
}

// Four lowercase hex digits, zero-padded, as the tool prints the CRC; for example, 0x1a gives
// "001a".
std::string Hex4(std::uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

TEST(LzhListing, ReadsEveryHeaderLevelAsTheToolDoes) {
  TempDir dir;
  const std::string path = dir.Write("t.lzh", LzhArchive(MIXED_LEVELS));
  LzhFormat reader;
  const Listing listing = ListWith(reader, path);
  ASSERT_TRUE(listing.Recognised);
  EXPECT_EQ(listing.End, READ_END);
  // Folders become backslash-separated prefixes, and a folder entry keeps a trailing backslash.
  const std::vector<std::string> names = {"zero.txt",       "one.txt", "two.txt",
                                          "a\\b\\deep.txt", "a\\b\\",  "c\\old.txt"};
  ASSERT_EQ(listing.Items.size(), names.size());
  std::vector<std::string> files;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(listing.Items[i].Name, names[i]);
    const ItemDetails& details = listing.Details[i];
    files.push_back(std::to_string(listing.Items[i].PackedSize) + " " +
                    std::to_string(listing.Items[i].UnpackedSize) + " " + details.Method + " " +
                    Hex4(details.Crc) + " " + SlashName(listing.Items[i].Name));
  }
  EXPECT_EQ(files, ToolListing(path));
  // Level 0 names no system; the others name the one they were written on.
  EXPECT_EQ(listing.Details[0].Host, "");
  EXPECT_EQ(listing.Details[1].Host, "Unix");
  // A level 2 header's time comes out unchanged as the Unix time written.
  EXPECT_EQ(listing.Items[2].Modified, MIXED_LEVELS[2].UnixTime);
  EXPECT_EQ(LocalTimeText(listing.Items[0].Modified, "%Y-%m-%d %H:%M:%S"), "2025-01-11 12:00:00");
  EXPECT_EQ(listing.Info.TypeName, "LZH");
}

TEST(LzhListing, FindsTheFirstHeaderBehindAModule) {
  TempDir dir;
  // Three thousand bytes in front of the archive stand for a module. The reader must find the
  // first header at offset 3000 and still list all six entries.
  const std::string path = dir.Write("sfx.lzh", std::string(3000, 'M') + LzhArchive(MIXED_LEVELS));
  LzhFormat reader;
  const Listing listing = ListWith(reader, path);
  EXPECT_EQ(listing.Info.SfxOffset, 3000);
  EXPECT_EQ(listing.Items.size(), MIXED_LEVELS.size());
}

TEST(LzhListing, HeadersThatLieEndOrBreakTheListing) {
  const std::string first = LzhEntryBytes({"one.txt", "", "level one\n", 1});
  const std::string second = LzhEntryBytes({"two.txt", "x/y", "level two\n", 2});
  struct Case {
    const char* What;
    std::string Bytes;
    ReadResult End;
    std::size_t Items;
  };
  // Every damaged case keeps the first entry whole, so exactly one item is listed before the
  // listing ends.
  std::string chainPastHeader = first + second;
  chainPastHeader[first.size() + 24] = '\x70';  // first extended header far larger than the header
  std::string chainTooShort = first + second;
  chainTooShort[first.size() + 24] = 2;
  std::string levelThree = first + second;
  // Offset 20 of the second entry's header holds its level.
  levelThree[first.size() + 20] = 3;
  std::string packedPastEnd = first + second;
  // The count 4 keeps the zero bytes; without it the literal would be cut at its first NUL.
  packedPastEnd.replace(7, 4, "\x00\x00\x00\x70", 4);
  // The 1100-byte folder name is over the 1024-byte limit the case names.
  std::string folderTooLong =
      first + LzhEntryBytes({"f.txt", std::string(1100, 'd'), "folder name too long\n", 2});
  const Case cases[] = {
      {"a few stray bytes after the last entry", first + second.substr(0, 8), READ_END, 1},
      {"the file ends inside a header", first + second.substr(0, 15), READ_TRUNCATED, 1},
      {"the file ends inside a level 2 header", first + second.substr(0, 30), READ_TRUNCATED, 1},
      {"an extended header past its header", chainPastHeader, READ_BROKEN, 1},
      {"an extended header shorter than its fields", chainTooShort, READ_BROKEN, 1},
      {"an unknown header level", levelThree, READ_BROKEN, 1},
      {"a packed size past the end of the file", packedPastEnd, READ_TRUNCATED, 1},
      {"a folder name above 1024 bytes", folderTooLong, READ_BROKEN, 1},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Each case writes bad.lzh afresh and reads it with a new reader.
    LzhFormat reader;
    const Listing listing = ListWith(reader, dir.Write("bad.lzh", c.Bytes));
    ASSERT_TRUE(listing.Recognised) << c.What;
    EXPECT_EQ(listing.End, c.End) << c.What;
    EXPECT_EQ(listing.Items.size(), c.Items) << c.What;
  }
}

}  // namespace
}  // namespace qob::test
