// ArjFormat against archives made by arj: the listing is what "arj v" lists, and the
// archive and entry facts (comment, volume, encryption, SFX) are the headers'.

#include "formats/arj/arj_listing.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "formats/arj/arj_comment.h"
#include "tests/formats/external/reader_listing.h"
#include "tests/support/temp_dir.h"

namespace qob::test {
namespace {

// Runs arj in the folder "src" of dir, where the test's files are.
void Arj(const TempDir& dir, const std::string& arguments) {
  // Setting every source file's time to one fixed moment lets the tool's listing and the reader's
  // be compared. Arj's own output is thrown away, so a failed run shows only as a missing or wrong
  // archive.
  CommandOutput("cd '" + (dir / "src") + "' && touch -d '2024-05-06 07:08:10' * && arj " + arguments +
                " >/dev/null 2>&1");
}

// What "arj v" shows: "NNN) name" and below it the sizes and "yy-mm-dd hh:mm:ss".
std::vector<std::string> ToolListing(const std::string& archive) {
  // A size row counts only right after a name row. The name is cleared once used, so stray rows
  // matching the size pattern are ignored. Each line is "name unpacked packed date time", the
  // shape ReaderListing builds.
  std::vector<std::string> lines;
  std::istringstream out(CommandOutput("arj v '" + archive + "'"));
  const std::regex nameRow(R"(^\d{3}\) (.*)$)");
  const std::regex sizeRow(R"(^\s*\d+ \S+\s+(\d+)\s+(\d+) \S+ (\S+ \S+).*$)");
  std::string name;
  for (std::string line; std::getline(out, line);) {
    std::smatch m;
    if (std::regex_match(line, m, nameRow)) {
      name = m[1].str();
    } else if (!name.empty() && std::regex_match(line, m, sizeRow)) {
      lines.push_back(name + " " + m[1].str() + " " + m[2].str() + " " + m[3].str());
      name.clear();
    }
  }
  return lines;
}

// Names get forward slashes and times get the tool's two-digit-year format, so these lines compare
// with ToolListing's.
std::vector<std::string> ReaderListing(const Listing& listing) {
  std::vector<std::string> lines;
  for (const ListItem& item : listing.Items)
    lines.push_back(SlashName(item.Name) + " " + std::to_string(item.UnpackedSize) + " " +
                    std::to_string(item.PackedSize) + " " +
                    LocalTimeText(item.Modified, "%y-%m-%d %H:%M:%S"));
  return lines;
}

TEST(ArjListing, ListsWhatTheToolListsWithTheEntryFacts) {
  TempDir dir;
  dir.Write("src/a.txt", "hello arj\n");
  dir.Write("src/sub/b.txt", std::string(5000, 'b'));
  // -r takes the folder sub with its file, so the archive holds two entries.
  Arj(dir, "a -r -y ../t.arj a.txt sub");
  ArjFormat reader;
  const Listing listing = ListWith(reader, dir / "t.arj");
  ASSERT_TRUE(listing.Recognised);
  EXPECT_EQ(listing.End, READ_END);
  const std::vector<std::string> expected = ToolListing(dir / "t.arj");
  // Requiring two tool lines keeps a regex that matches nothing from passing by comparing two
  // empty lists.
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(ReaderListing(listing), expected);
  EXPECT_EQ(listing.Info.TypeName, "ARJ");
  EXPECT_FALSE(listing.Info.Comment);
  EXPECT_FALSE(listing.Info.Volume);
  for (std::size_t i = 0; i < listing.Items.size(); ++i) {
    EXPECT_TRUE(listing.Details[i].CrcKnown);
    EXPECT_EQ(listing.Details[i].Host, "Unix");
    EXPECT_EQ(listing.Details[i].Dictionary, 32);
    EXPECT_FALSE(listing.Details[i].Encrypted);
    // The file-type bits of the mode must say regular file.
    EXPECT_EQ(listing.Items[i].UnixMode & 0170000, 0100000u);
  }
}

TEST(ArjListing, ArchiveFlagsAndEntryFlags) {
  TempDir dir;
  dir.Write("src/f.txt", "data\n");
  dir.Write("src/big.bin", std::string(90000, 'r'));
  dir.Write("src/comment.txt", "the comment\nsecond line\n");
  Arj(dir, "a -y -zcomment.txt ../commented.arj f.txt");
  Arj(dir, "a -y -gsecret ../encrypted.arj f.txt");
  // -m0 stores the 90000 bytes as they are, so they cannot fit in one 40k volume. The entry then
  // spans volume.arj and volume.a01.
  Arj(dir, "a -y -m0 -v40k ../volume.arj big.bin");

  ArjFormat reader;
  const Listing commented = ListWith(reader, dir / "commented.arj");
  EXPECT_TRUE(commented.Info.Comment);
  EXPECT_EQ(ReadArjComment(dir / "commented.arj"), "the comment\nsecond line\n");
  // An archive without a comment gives an empty comment text.
  EXPECT_EQ(ReadArjComment(dir / "encrypted.arj"), "");

  const Listing encrypted = ListWith(reader, dir / "encrypted.arj");
  ASSERT_EQ(encrypted.Items.size(), 1u);
  EXPECT_TRUE(encrypted.Details[0].Encrypted);
  EXPECT_TRUE(encrypted.Items[0].Flags & ITEM_ENCRYPTED);
  EXPECT_FALSE(encrypted.Info.Comment);

  const Listing volume = ListWith(reader, dir / "volume.arj");
  EXPECT_TRUE(volume.Info.Volume);
  ASSERT_EQ(volume.Items.size(), 1u);
  EXPECT_TRUE(volume.Details[0].ContinuedAfter);
  const Listing second = ListWith(reader, dir / "volume.a01");
  ASSERT_EQ(second.Items.size(), 1u);
  EXPECT_TRUE(second.Details[0].ContinuedBefore);
}

TEST(ArjListing, SelfExtractingArchiveListsFromItsOffset) {
  TempDir dir;
  dir.Write("src/f.txt", "data\n");
  Arj(dir, "a -y ../plain.arj f.txt");
  CommandOutput("cp '" + (dir / "plain.arj") + "' '" + (dir / "sfx.arj") + "'");
  // The copy is turned into a self-extracting archive in place, so sfx.arj has a module in front
  // of the same entries plain.arj holds.
  Arj(dir, "y -je -y ../sfx.arj");
  ArjFormat reader;
  const Listing plain = ListWith(reader, dir / "plain.arj");
  const Listing sfx = ListWith(reader, dir / "sfx.arj");
  ASSERT_TRUE(sfx.Recognised);
  EXPECT_GT(sfx.Info.SfxOffset, 0);
  EXPECT_EQ(ReaderListing(sfx), ReaderListing(plain));
}

TEST(ArjListing, HeadersThatLieEndTheListing) {
  TempDir dir;
  dir.Write("src/f.txt", "data\n");
  dir.Write("src/g.txt", "more data\n");
  Arj(dir, "a -y ../t.arj f.txt g.txt");
  const std::string good = FileBytes(dir / "t.arj");
  // Searching from offset 4 passes the marker that opens the archive's main header, so first is
  // where the first entry header starts.
  const std::size_t first = good.find("\x60\xEA", 4);
  ASSERT_NE(first, std::string::npos);
  struct Case {
    const char* What;
    std::string Bytes;
    ReadResult End;
  };
  std::string badMark = good;
  badMark[first] = 'x';
  std::string hugePacked = good;
  // The four bytes at first+16 are the field this case calls the packed size, and they are
  // overwritten with a new value.
  hugePacked.replace(first + 16, 4, "\xF0\xFF\xFF\x7F");
  const Case cases[] = {
      {"cut inside the first entry header", good.substr(0, first + 20), READ_TRUNCATED},
      {"an entry without its marker", badMark, READ_BROKEN},
      {"a packed size far past the end", hugePacked, READ_TRUNCATED},
  };
  for (const Case& c : cases) {
    ArjFormat reader;
    // dir.Write returns the written file's path. Each case overwrites bad.arj and gets a fresh
    // reader, so no state carries over.
    const Listing listing = ListWith(reader, dir.Write("bad.arj", c.Bytes));
    ASSERT_TRUE(listing.Recognised) << c.What;
    EXPECT_EQ(listing.End, c.End) << c.What;
    // The damage lies at or after the first entry header, so no case may list more than that one
    // entry.
    EXPECT_LE(listing.Items.size(), 1u) << c.What;
  }
}

}  // namespace
}  // namespace qob::test
