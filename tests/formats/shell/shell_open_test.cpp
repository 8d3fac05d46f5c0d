// Recognising an archive and making it the current one.

#include <filesystem>

#include "tests/formats/raw_qob_archive.h"
#include "tests/formats/shell/shell_fixture.h"

namespace qob::test {
namespace {

// Checks how ArchiveShell picks a reader for a file and what opening it leaves behind.
// DetectFormat and OpenArchive are expected to agree. The type named by the extension is tried
// first, then the slot table's order; a higher bid outranks both, and a reader whose Open fails is
// passed over. A successful open makes the archive current, with its canonical path, format, info
// and list, while a failed one leaves the previous archive in place. OpenArchive with true reads
// the headers only and keeps the list already held.
TEST_F(ShellTest, TheExtensionChoosesFirstThenTheIndexOrder) {
  ArchiveShell shell(Host, RecordingSlots());
  const std::string qob = RawQobArchive({{.Name = "a.txt", .Data = "x"}});
  const std::string zip = std::string(ZIP_SIGNATURE) + "rest of a zip";
  // Both readers accept this one: a ZIP signature in front, a QOB marker behind it.
  const std::string both = zip + qob;
  struct Case {
    std::string Name;
    std::string Bytes;
    int Format;
  };
  // The extension matches without case and only in the file's own name, so the folder
  // "folder.zip.d" does not count; with no matching extension the table order gives QOB first. A
  // matching extension alone is not enough, as "empty.qob" shows.
  const std::vector<Case> cases = {
      {"plain.qob", qob, FMT_QOB},
      {"really-qob.zip", qob, FMT_QOB},  // tried as ZIP first, then found by content
      {"noextension", zip, FMT_ZIP},
      {"really-zip.qob", zip, FMT_ZIP},
      {"both.zip", both, FMT_ZIP},
      {"both.ZIP", both, FMT_ZIP},
      {"both.dat", both, FMT_QOB},
      {"both", both, FMT_QOB},
      {"folder.zip.d/both", both, FMT_QOB},
      {"text.txt", "just some text", FMT_NONE},
      {"empty.qob", "", FMT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Dir.Write(c.Name, c.Bytes);
    EXPECT_EQ(shell.DetectFormat(path), c.Format);
    // Uses the header-only open; an unrecognised file must give OPEN_UNKNOWN_TYPE.
    EXPECT_EQ(shell.OpenArchive(path, true), c.Format == FMT_NONE ? OPEN_UNKNOWN_TYPE : OPEN_DONE);
    if (c.Format != FMT_NONE) {
      EXPECT_EQ(shell.GetFormat(), c.Format);
    }
  }
}

// Stand-in readers for types not built yet, bidding as each case needs.
TEST_F(ShellTest, TheBestBidOpensTiesGoByTheTableAndAFailedOpenFallsBack) {
  const std::string qob = RawQobArchive({{.Name = "a.txt", .Data = "x"}});  // bids BID_SIGNATURE
  struct Case {
    std::string Name;
    FormatBid CabBid;
    bool CabOpens;
    FormatBid LzhBid;
    bool LzhOpens;
    std::string FileName;
    int Format;
  };
  // Taken together, the cases rank BID_WEAK below BID_SIGNATURE, BID_SIGNATURE below
  // BID_CHECKED_HEADER, and CAB before LZH in the table.
  const std::vector<Case> cases = {
      {"a higher bid wins over the table's order", BID_WEAK, true, BID_CHECKED_HEADER, true, "x", FMT_LZH},
      {"equal bids go by the table", BID_CHECKED_HEADER, true, BID_CHECKED_HEADER, true, "x", FMT_CAB},
      {"equal bids go to the extension's type first", BID_CHECKED_HEADER, true, BID_CHECKED_HEADER, true,
       "x.lzh", FMT_LZH},
      {"the extension does not outweigh a better bid", BID_CHECKED_HEADER, true, BID_SIGNATURE, true, "x.lzh",
       FMT_CAB},
      {"a weak bid loses to the QOB marker", BID_WEAK, true, BID_WEAK, true, "x.cab", FMT_QOB},
      {"the best bidder fails, the next opens", BID_CHECKED_HEADER, false, BID_CHECKED_HEADER, true, "x",
       FMT_LZH},
      {"every better bidder fails, QOB opens", BID_CHECKED_HEADER, false, BID_CHECKED_HEADER, false, "x",
       FMT_QOB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh slots for each case, since the shell takes ownership of them; RecordingSlots also
    // resets the fixture's Qob and Zip pointers.
    FormatSlots slots = RecordingSlots();
    // Both bid on any file (an empty signature), as readers of weak signatures may.
    slots[FMT_CAB].Reader = std::make_unique<SignatureReader>("CAB", "", c.CabBid, c.CabOpens);
    slots[FMT_LZH].Reader = std::make_unique<SignatureReader>("LZH", "", c.LzhBid, c.LzhOpens);
    ArchiveShell shell(Host, std::move(slots));
    const std::string path = Dir.Write(c.FileName, qob);
    EXPECT_EQ(shell.DetectFormat(path), c.Format);
    ASSERT_EQ(shell.OpenArchive(path, false), OPEN_DONE);
    EXPECT_EQ(shell.GetFormat(), c.Format);
    EXPECT_EQ(shell.Items().size(), c.Format == FMT_QOB ? 1u : 0u);
  }

  // No bidder that can open the file: it is of no known type.
  FormatSlots slots;
  // The only reader bids high but cannot open the file, and there is no QOB slot to fall back on.
  slots[FMT_CAB].Reader = std::make_unique<SignatureReader>("CAB", "", BID_CHECKED_HEADER, false);
  ArchiveShell shell(Host, std::move(slots));
  EXPECT_EQ(shell.OpenArchive(Dir.Write("y", "bytes"), false), OPEN_UNKNOWN_TYPE);
  // Detection agrees with opening: a bid from a reader that then fails does not count.
  EXPECT_EQ(shell.DetectFormat(Dir / "y"), FMT_NONE);
}

TEST_F(ShellTest, OpeningMakesTheArchiveCurrentAndAFailureChangesNothing) {
  ArchiveShell shell(Host);
  const std::string first = Dir.Write(
      "first.qob", RawQobArchive({{.Name = "one.txt", .Data = "1"}, {.Name = "two.txt", .Data = "22"}},
                                 {.Flags = MHD_SOLID}));
  ASSERT_EQ(shell.OpenArchive(first, false), OPEN_DONE);
  // The current name is the canonical path, not the path as passed.
  EXPECT_EQ(shell.GetArchiveName(), std::filesystem::canonical(first).string());
  EXPECT_EQ(shell.GetFormat(), FMT_QOB);
  EXPECT_EQ(shell.GetInfo().Format, FMT_QOB);
  EXPECT_EQ(shell.GetInfo().TypeName, "QOB");
  EXPECT_TRUE(shell.GetInfo().Solid);
  EXPECT_EQ(shell.GetInfo().Entries, 2);
  EXPECT_EQ(shell.Items().size(), 2u);

  // Neither a file of unknown type nor a missing file may replace the current archive: its name,
  // list and info stay those of first.qob.
  EXPECT_EQ(shell.OpenArchive(Dir.Write("text.qob", "no archive here"), false), OPEN_UNKNOWN_TYPE);
  EXPECT_EQ(shell.OpenArchive(Dir / "missing.qob", false), OPEN_NOT_READABLE);
  EXPECT_EQ(shell.GetArchiveName(), std::filesystem::canonical(first).string());
  EXPECT_EQ(shell.Items().size(), 2u);
  EXPECT_EQ(shell.GetInfo().Entries, 2);

  // The header-only form takes the new archive's facts but keeps the list it has.
  const std::string second =
      Dir.Write("second.qob", RawQobArchive({{.Name = "three.txt", .Data = "3"}}, {.Flags = MHD_LOCK}));
  ASSERT_EQ(shell.OpenArchive(second, true), OPEN_DONE);
  EXPECT_EQ(shell.GetArchiveName(), std::filesystem::canonical(second).string());
  EXPECT_TRUE(shell.GetInfo().Locked);
  // A locked archive leaves only testing and SFX conversion among the supported operations.
  EXPECT_EQ(shell.GetSupportedOps(), OP_TEST | OP_SFX);
  EXPECT_EQ(shell.Items().size(), 2u);
}

TEST_F(ShellTest, IsVolumeAsksTheCurrentReader) {
  ArchiveShell shell(Host);
  ASSERT_EQ(shell.OpenArchive(Dir.Write("v.qob", RawQobArchive({}, {.Flags = MHD_VOLUME})), true), OPEN_DONE);
  EXPECT_TRUE(shell.IsVolume());
  // With MHD_VOLUME set, protect and lock are offered as well.
  EXPECT_EQ(shell.GetSupportedOps(), OP_TEST | OP_PROTECT | OP_LOCK | OP_SFX);
  // An archive with no entries still opens.
  ASSERT_EQ(shell.OpenArchive(Dir.Write("p.qob", RawQobArchive({})), true), OPEN_DONE);
  EXPECT_FALSE(shell.IsVolume());
}

}  // namespace
}  // namespace qob::test
