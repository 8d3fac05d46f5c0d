// Reading the item list of the current archive into the shell.

#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/formats/raw_qob_archive.h"
#include "tests/formats/shell/shell_fixture.h"
#include "tests/support/archive_builder.h"

namespace qob::test {
namespace {

// Opens QOB archives built byte by byte with RawQobArchive, or by the writers through
// BuildArchive, and checks what the shell's listing makes of them. Each test writes the bytes into
// the fixture's temporary folder and calls OpenArchive with false so the full list is read. It
// then checks the totals from GetInfo, the entries from Items, the truncation mark from
// ListingTruncated and reported problems from the recording interface's Rows. Damaged data is
// expected to show as rows, not as a failed open: every open here still returns OPEN_DONE.
TEST_F(ShellTest, TheListSumsTheEntriesAndMarksTheirFlags) {
  ArchiveShell shell(Host);
  const std::string archive = Dir.Write(
      "a.qob", RawQobArchive({
                   {.Name = "secret.txt",
                    .Data = "12345",
                    .Flags = LHD_PASSWORD | 0x20,
                    .Version = 20,
                    .UnpackedLow = 50},
                   {.Name = "docs/plain.txt", .Data = "abc", .Flags = LHD_SPLIT_AFTER | 0x60, .Version = 15},
                   {.Name = "docs/sub/", .Flags = LHD_SPLIT_BEFORE, .Version = 26},
               }));
  ASSERT_EQ(shell.OpenArchive(archive, false), OPEN_DONE);
  const ArchiveInfo& info = shell.GetInfo();
  EXPECT_EQ(info.Entries, 3);
  // Packed is the sum of the stored data sizes, 5 + 3 + 0 = 8.
  EXPECT_EQ(info.Packed, 8u);
  // The first entry's UnpackedLow is 50; the others leave it 0, so their data sizes of 3 and 0 are
  // stored, giving 53.
  EXPECT_EQ(info.Unpacked, 53u);
  // Matches 26, the highest stored version, split as 2 * 256 + 6.
  EXPECT_EQ(info.Version, 2 * 256 + 6);
  EXPECT_EQ(info.Dictionary, 512);
  EXPECT_TRUE(info.Encrypted);
  EXPECT_EQ(info.Hosts, "Windows");

  const std::vector<ListItem>& items = shell.Items();
  ASSERT_EQ(items.size(), 3u);
  // The extra bits in the stored flags add no item flag of their own; only LHD_PASSWORD shows, as
  // ITEM_ENCRYPTED.
  EXPECT_EQ(items[0].Flags, ITEM_ENCRYPTED);
  // Only the encrypted entry is marked, not the ones after it.
  EXPECT_EQ(items[1].Flags, ITEM_CONTINUED_AFTER);
  EXPECT_EQ(items[2].Flags, ITEM_CONTINUED_BEFORE);
  // "/" is read as "\"; a name that ends in a separator is a folder without it.
  EXPECT_EQ(items[1].Name, "docs\\plain.txt");
  EXPECT_EQ(items[2].Name, "docs\\sub");
  EXPECT_TRUE(items[2].IsFolder());
  EXPECT_FALSE(items[1].IsFolder());
  // The progress text starts as the reading message with a count of 0 and is cleared to an empty
  // text once the list is read.
  EXPECT_EQ(Ui.OperationTexts.front(), Text(TXT_READING_ARCHIVE, {0}));
  EXPECT_EQ(Ui.OperationTexts.back(), "");
}

// One shell is reused: each case rewrites h.qob with one entry per host and reopens it, so hosts
// must not carry over between cases. The expected text lists the first two distinct named systems
// in the order met.
TEST_F(ShellTest, HostsNameAtMostTwoSystems) {
  struct Case {
    std::vector<std::uint8_t> Hosts;
    std::string Expected;
  };
  const std::vector<Case> cases = {
      {{}, LoadText(TXT_HOST_UNKNOWN)},
      {{HOST_WIN32, HOST_WIN32}, "Windows"},
      {{HOST_MSDOS, HOST_WIN32, HOST_UNIX}, "DOS, Windows"},
      {{HOST_UNIX, 9, HOST_UNIX, HOST_MSDOS}, "Unix, DOS"},  // a system without a name adds nothing
      {{9}, LoadText(TXT_HOST_UNKNOWN)},
  };
  ArchiveShell shell(Host);
  for (const Case& c : cases) {
    std::vector<RawEntry> entries;
    for (std::uint8_t host : c.Hosts) entries.push_back({.Name = "f", .Host = host});
    ASSERT_EQ(shell.OpenArchive(Dir.Write("h.qob", RawQobArchive(entries)), false), OPEN_DONE);
    EXPECT_EQ(shell.GetInfo().Hosts, c.Expected);
  }
}

TEST_F(ShellTest, AnUnexpectedEndOrABrokenHeaderIsReportedAndTheEntriesBeforeItStay) {
  ArchiveShell shell(Host);
  const std::string whole =
      RawQobArchive({{.Name = "a.txt", .Data = "aaaa"}, {.Name = "b.txt", .Data = "bbbb"}});
  // Dropping the last two bytes cuts only the second entry's data; its header is whole, so both
  // entries are listed yet the list is marked truncated.
  const std::string cut = Dir.Write("cut.qob", whole.substr(0, whole.size() - 2));
  ASSERT_EQ(shell.OpenArchive(cut, false), OPEN_DONE);
  EXPECT_TRUE(shell.ListingTruncated());
  ASSERT_EQ(shell.Items().size(), 2u);
  ASSERT_EQ(Ui.Rows.size(), 1u);
  EXPECT_EQ(Ui.Rows[0].Text, LoadText(TXT_UNEXPECTED_END));
  EXPECT_EQ(Ui.Rows[0].Archive, shell.GetArchiveName());

  // A malformed header ends the list as early, and is said the same way: the entries
  // after it are lost.
  Ui.Rows.clear();
  const std::string broken = Dir.Write(
      "broken.qob", RawQobArchive({{.Name = "a.txt", .Data = "aaaa"}, {.Name = std::string(1024, 'n')}}));
  ASSERT_EQ(shell.OpenArchive(broken, false), OPEN_DONE);
  EXPECT_TRUE(shell.ListingTruncated());
  EXPECT_EQ(shell.Items().size(), 1u);
  ASSERT_EQ(Ui.Rows.size(), 1u);
  EXPECT_EQ(Ui.Rows[0].Text, LoadText(TXT_UNEXPECTED_END));
}

// BrokenChecksum flips the first byte of the finished header, so only the first entry fails its
// check; the list goes on past it and counts it in BrokenHeaders.
TEST_F(ShellTest, AHeaderThatFailsItsChecksumIsSaidAndItsEntryStaysListed) {
  ArchiveShell shell(Host);
  const std::string archive =
      Dir.Write("bad.qob", RawQobArchive({{.Name = "docs/bad.txt", .Data = "1", .BrokenChecksum = true},
                                          {.Name = "good.txt", .Data = "2"}}));
  ASSERT_EQ(shell.OpenArchive(archive, false), OPEN_DONE);
  EXPECT_EQ(shell.Items().size(), 2u);
  EXPECT_FALSE(shell.ListingTruncated());
  EXPECT_EQ(shell.GetInfo().BrokenHeaders, 1);
  ASSERT_EQ(Ui.Rows.size(), 1u);
  // Named as stored, as the test command names it.
  EXPECT_EQ(Ui.Rows[0].Text, Text(TXT_FILE_HEADER_BROKEN, {"docs/bad.txt"}));
  EXPECT_EQ(Ui.Rows[0].Archive, shell.GetArchiveName());
}

// A break requested before the open leaves the list empty, yet the open still succeeds; after
// ClearBreak the same file lists both entries.
TEST_F(ShellTest, AUserBreakEndsTheList) {
  ArchiveShell shell(Host);
  const std::string archive = Dir.Write("a.qob", RawQobArchive({{.Name = "a.txt"}, {.Name = "b.txt"}}));
  Host.RequestBreak();
  ASSERT_EQ(shell.OpenArchive(archive, false), OPEN_DONE);
  EXPECT_TRUE(shell.Items().empty());
  Host.ClearBreak();
  ASSERT_EQ(shell.OpenArchive(archive, false), OPEN_DONE);
  EXPECT_EQ(shell.Items().size(), 2u);
}

// BuildArchive returns the written files and front() takes the first; the compressed entry must
// pack below 3000 bytes, and no row is expected.
TEST_F(ShellTest, ListsAnArchiveAsTheWritersMakeIt) {
  ArchiveShell shell(Host);
  const std::string archive =
      BuildArchive(Dir / "built.qob",
                   {{.Name = "docs", .Folder = true},
                    {.Name = "docs\\a.txt", .Data = std::string(3000, 'a'), .Compressed = true},
                    {.Name = "b.txt", .Data = "bee", .Password = "pw"}})
          .front();
  ASSERT_EQ(shell.OpenArchive(archive, false), OPEN_DONE);
  const std::vector<ListItem>& items = shell.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Name, "docs");
  EXPECT_TRUE(items[0].IsFolder());
  EXPECT_EQ(items[1].Name, "docs\\a.txt");
  EXPECT_EQ(items[1].UnpackedSize, 3000u);
  EXPECT_LT(items[1].PackedSize, 3000u);
  EXPECT_EQ(items[2].Flags, ITEM_ENCRYPTED);
  EXPECT_FALSE(shell.ListingTruncated());
  EXPECT_TRUE(Ui.Rows.empty());
}

}  // namespace
}  // namespace qob::test
