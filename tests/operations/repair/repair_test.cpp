// The repair command: sector repair into "_recover.qob", reconstruction of the archive
// structure into "_reconst.qob", and what the user is asked on the way.

#include "operations/repair/repair.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>

#include "tests/operations/recovery/recovery_test_support.h"

namespace qob::test {
namespace {

namespace fs = std::filesystem;

class RepairUi : public RecordingUi {
 public:
  bool AskYesNo(const std::string& text) override {
    YesNoQuestions.push_back(text);
    if (YesNoReplies.empty()) {
      ++UnscriptedDialogs;
      return false;
    }
    bool reply = YesNoReplies.front();
    YesNoReplies.pop_front();
    return reply;
  }
  std::deque<bool> YesNoReplies;
  std::vector<std::string> YesNoQuestions;
};

std::uint16_t MainFlags(const std::string& archiveBytes) {
  return LoadLE16(reinterpret_cast<const std::uint8_t*>(archiveBytes.data()) + 7 + 3);
}

// Text that holds no plausible header by accident: its bytes are letters and spaces.
std::string Text(std::size_t size, int seed) {
  std::string text;
  while (text.size() < size)
    text += "entry " + std::to_string(seed) + " line " + std::to_string(text.size()) + "\n";
  text.resize(size);
  return text;
}

class RepairTest : public ::testing::Test {
 protected:
  RepairTest() { fs::create_directories(Out()); }

  int Repair(const std::string& archive, const std::function<void(CommandData&)>& settings = {}) {
    op.BeginOperation();
    op.EditCommand().Command = CommandKind::Repair;
    op.EditCommand().ArchiveName = archive;
    op.EditCommand().DestinationFolder = Out();
    if (settings) settings(op.EditCommand());
    try {
      RepairCommand(op);
    } catch (const OperationStopped& stop) {
      EXPECT_EQ(stop.ExitCode(), op.ExitCode);
    }
    op.EndOperation();
    return op.ExitCode;
  }

  // Entries file1.txt ... with text data of the given sizes.
  std::map<std::string, std::string> Build(const std::vector<std::size_t>& sizes,
                                           const BuildOptions& options = {}) {
    std::vector<BuildEntry> entries;
    std::map<std::string, std::string> expected;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      std::string name = "file" + std::to_string(i + 1) + ".txt";
      expected[name] = Text(sizes[i], static_cast<int>(i));
      entries.push_back({.Name = name, .Data = expected[name], .Compressed = i % 2 == 1});
    }
    BuildArchive(Arc(), entries, options);
    return expected;
  }

  // Where each entry's header starts in the archive file, read from its layout.
  std::vector<std::size_t> HeaderOffsets(const std::string& bytes) {
    std::vector<std::size_t> offsets;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t at = 7 + LoadLE16(data + 7 + 5); at + 32 <= bytes.size();) {
      offsets.push_back(at);
      at += LoadLE16(data + at + 5) + LoadLE32(data + at + 7);
    }
    return offsets;
  }

  std::vector<std::string> Found() const {
    std::vector<std::string> found;
    for (const std::string& text : ui.OperationTexts)
      if (text.rfind("Found ", 0) == 0) found.push_back(text.substr(6));
    return found;
  }

  std::string Arc() const { return dir / "arc.qob"; }
  std::string Out() const { return dir / "out"; }
  std::string Recovered() const { return dir / "out/_recover.qob"; }
  std::string Reconstructed() const { return dir / "out/_reconst.qob"; }

  TempDir dir;
  RepairUi ui;
  Operation op{ui};
};

TEST_F(RepairTest, IntactProtectedArchiveIsCopied) {
  Build({3000, 5000});
  Protect(Arc(), 2);
  std::string original = ReadWhole(Arc());
  EXPECT_EQ(Repair(Arc()), 0);
  EXPECT_EQ(ReadWhole(Recovered()), original);
  EXPECT_FALSE(fs::exists(Reconstructed()));
  EXPECT_TRUE(ui.YesNoQuestions.empty());
  EXPECT_EQ(ui.OperationTexts.front(), "Build " + Recovered());
}

// Sectors the record cannot rebuild leave the sector-repaired copy with a CRC warning,
// and the user decides whether the structure is reconstructed too.
TEST_F(RepairTest, UnrecoverableSectorsAskForReconstruction) {
  for (bool reconstruct : {false, true}) {
    auto expected = Build({9000, 9000, 9000});
    Protect(Arc(), 4);
    std::string bytes = ReadWhole(Arc());
    DamageBytes(bytes, 4 * 512 + 100, 30, 1);
    DamageBytes(bytes, 8 * 512 + 110, 30, 2);
    WriteWhole(Arc(), bytes);
    fs::remove_all(Out());
    ui.YesNoReplies = {reconstruct};
    ui.YesNoQuestions.clear();

    EXPECT_EQ(Repair(Arc()), EXIT_CRC);
    EXPECT_EQ(ui.YesNoQuestions, std::vector<std::string>{"Reconstruct archive structure"});
    EXPECT_EQ(ReadWhole(Recovered()), bytes) << "the copy keeps what could not be rebuilt";
    EXPECT_EQ(fs::exists(Reconstructed()), reconstruct);
    EXPECT_EQ(ReadWhole(Arc()), bytes) << "the damaged archive is never changed";
  }
}

// Without a usable record the structure is reconstructed: every entry is found and
// extracts as it went in; the record's flag does not carry over to the copy.
TEST_F(RepairTest, ReconstructionWithoutRecord) {
  auto expected = Build({4000, 12000, 100, 30000});
  Protect(Arc(), 2);
  std::string bytes = ReadWhole(Arc());
  std::size_t recordAt = HeaderOffsets(bytes).back();  // the record block follows the entries
  DamageBytes(bytes, recordAt, 26);
  WriteWhole(Arc(), bytes);

  EXPECT_EQ(Repair(Arc()), 0);
  EXPECT_FALSE(fs::exists(Recovered())) << "an empty sector-repair output is not left behind";
  EXPECT_EQ(Found(), (std::vector<std::string>{"file1.txt", "file2.txt", "file3.txt", "file4.txt"}));
  std::string rebuilt = ReadWhole(Reconstructed());
  EXPECT_EQ(MainFlags(rebuilt) & 0x40, 0);
  ExtractionRun extracted = RunExtraction(CommandKind::ExtractWithPaths, Reconstructed(), dir / "x");
  EXPECT_EQ(extracted.ExitCode, 0);
  EXPECT_EQ(extracted.Files, expected);
  EXPECT_TRUE(ui.YesNoQuestions.empty()) << "the archive header was readable";
}

TEST_F(RepairTest, FirstHundredBytesDestroyed) {
  for (bool solid : {false, true}) {
    auto expected = Build({40, 7000, 5000});
    std::string bytes = ReadWhole(Arc());
    DamageBytes(bytes, 0, 100);
    WriteWhole(Arc(), bytes);
    fs::remove_all(Out());
    ui.YesNoReplies = {solid};
    ui.YesNoQuestions.clear();
    ui.OperationTexts.clear();

    EXPECT_EQ(Repair(Arc()), 0);
    EXPECT_EQ(Found(), (std::vector<std::string>{"file2.txt", "file3.txt"}));
    EXPECT_EQ(ui.YesNoQuestions,
              std::vector<std::string>{"Archive header broken. Mark the archive as solid ?"});
    std::string rebuilt = ReadWhole(Reconstructed());
    EXPECT_EQ((MainFlags(rebuilt) & 0x08) != 0, solid);
    if (!solid) {
      expected.erase("file1.txt");
      EXPECT_EQ(RunExtraction(CommandKind::ExtractWithPaths, Reconstructed(), dir / "x").Files, expected);
    }
  }
}

// A plausible header whose checksum fails is offered to the user; All accepts it and
// every later one without asking.
TEST_F(RepairTest, SuspiciousEntriesAskedUntilAll) {
  auto expected = Build({3000, 3000, 3000, 3000});
  std::string bytes = ReadWhole(Arc());
  std::vector<std::size_t> headers = HeaderOffsets(bytes);
  for (std::size_t i = 1; i < 4; ++i) bytes[headers[i]] = static_cast<char>(bytes[headers[i]] ^ 0x55);
  WriteWhole(Arc(), bytes);
  ui.SuspiciousReplies = {SuspiciousButton::No, SuspiciousButton::All};

  EXPECT_EQ(Repair(Arc()), 0);
  EXPECT_EQ(ui.Questions, (std::vector<std::string>{"\"file2.txt\"", "\"file3.txt\""}));
  EXPECT_EQ(ui.UnscriptedDialogs, 0);
  EXPECT_EQ(Found(), (std::vector<std::string>{"file1.txt", "file3.txt", "file4.txt"}));
  expected.erase("file2.txt");
  ExtractionRun extracted = RunExtraction(CommandKind::ExtractWithPaths, Reconstructed(), dir / "x");
  EXPECT_EQ(extracted.ExitCode, 0) << "the headers are written with their checksums made good";
  EXPECT_EQ(extracted.Files, expected);
}

// The last entry's data is cut off by the end of the file: its header is written with
// the data that is there, so the archive ends where its last block ends.
TEST_F(RepairTest, CutLastEntryKeepsTheRest) {
  auto expected = Build({3000, 3000, 8000});
  std::string bytes = ReadWhole(Arc());
  bytes.resize(bytes.size() - 3000);
  WriteWhole(Arc(), bytes);

  EXPECT_EQ(Repair(Arc()), 0);
  EXPECT_EQ(Found().size(), 3u);
  EXPECT_EQ(ReadWhole(Reconstructed()).size(), bytes.size());
  ExtractionRun extracted = RunExtraction(CommandKind::ExtractWithPaths, Reconstructed(), dir / "x");
  EXPECT_NE(extracted.ExitCode, 0);
  EXPECT_EQ(extracted.Files.count("file1.txt") + extracted.Files.count("file2.txt"), 2u);
  EXPECT_EQ(extracted.Files["file1.txt"], expected["file1.txt"]);
  EXPECT_EQ(extracted.Files["file2.txt"], expected["file2.txt"]);
  EXPECT_NE(extracted.Files["file3.txt"], expected["file3.txt"]);
  ExtractionRun test = RunExtraction(CommandKind::Test, Reconstructed());
  bool namesBroken = false;
  for (const Diagnostic& row : test.Rows) namesBroken |= row.Text.find("file3.txt") != std::string::npos;
  EXPECT_TRUE(namesBroken);
  for (const Diagnostic& row : test.Rows)
    EXPECT_EQ(row.Text.find("nexpected end"), std::string::npos) << row.Text;
}

TEST_F(RepairTest, NameOfFourHundredBytesIsNeverACandidate) {
  std::string longName(400, 'n');
  BuildArchive(Arc(), {{.Name = "first.txt", .Data = Text(2000, 1)},
                       {.Name = longName, .Data = Text(2000, 2)},
                       {.Name = "last.txt", .Data = Text(2000, 3)}});
  EXPECT_EQ(Repair(Arc()), 0);
  EXPECT_EQ(Found(), (std::vector<std::string>{"first.txt", "last.txt"}));
  EXPECT_TRUE(ui.Questions.empty());
}

TEST_F(RepairTest, EntriesThatContinueAcrossVolumesMarkAVolume) {
  BuildOptions options;
  options.VolumeSize = 6000;
  Build({3000, 9000}, options);
  EXPECT_EQ(Repair(Arc()), 0);
  EXPECT_EQ(Found().size(), 2u);
  EXPECT_TRUE(MainFlags(ReadWhole(Reconstructed())) & 0x01);
}

TEST_F(RepairTest, OldFormatArchiveIsRefused) {
  // "KV~^", header size 7, no flags; one stored entry "a.txt" of five bytes.
  std::string old = std::string("KV~^") + '\x07' + '\0' + '\0';
  std::vector<std::uint8_t> header(21, 0);
  StoreLE32(&header[0], 5);
  StoreLE32(&header[4], 5);
  StoreLE16(&header[10], 21 + 5);
  header[16] = 0x20;
  header[18] = 2;
  header[19] = 5;
  old += std::string(header.begin(), header.end()) + "a.txt" + "hello";
  WriteWhole(Arc(), old);

  EXPECT_EQ(Repair(Arc()), EXIT_LOCKED);
  EXPECT_TRUE(ui.Reported("Cannot repair the old format archive"));
  EXPECT_TRUE(fs::is_empty(Out())) << "no output is left behind";
  EXPECT_EQ(ReadWhole(Arc()), old);
}

TEST_F(RepairTest, NothingFoundLeavesNoOutput) {
  std::string noise = NoiseBytes(50000, 3);
  WriteWhole(Arc(), noise);
  EXPECT_EQ(Repair(Arc()), EXIT_WARNING);
  EXPECT_TRUE(ui.Reported("No files repaired"));
  EXPECT_TRUE(fs::is_empty(Out()));
}

TEST_F(RepairTest, OutputThatCannotBeCreatedStops) {
  Build({1000});
  dir.Write("plain", "a file where a folder would have to be");
  EXPECT_EQ(Repair(Arc(), [&](CommandData& cmd) { cmd.DestinationFolder = dir / "plain/sub"; }), EXIT_OPEN);
  EXPECT_TRUE(ui.Reported("Cannot create " + dir / "plain/sub/_recover.qob"));
}

// An output name that is the damaged archive itself is refused whatever the overwrite
// mode: creating it would destroy the archive being repaired.
TEST_F(RepairTest, DamagedArchiveIsNeverItsOwnOutput) {
  Build({2000, 2000});
  fs::rename(Arc(), Recovered());
  std::string before = ReadWhole(Recovered());
  EXPECT_EQ(Repair(Recovered(), [](CommandData& cmd) { cmd.OverwriteMode = OVERWRITE_ALL; }), EXIT_OPEN);
  EXPECT_EQ(ReadWhole(Recovered()), before);
}

// Nor can the overwrite question rename the output to it.
TEST_F(RepairTest, OutputRenamedToTheDamagedArchiveIsRefused) {
  Build({2000, 2000});
  const std::string before = ReadWhole(Arc());
  dir.Write("out/_recover.qob", "an earlier output");
  ASSERT_LT(Arc().size(), 80u);  // the rename dialog takes names of up to 79 bytes
  ui.OverwriteReplies = {{OverwriteButton::Rename, Arc()}, {OverwriteButton::Yes, {}}};
  EXPECT_EQ(Repair(Arc()), EXIT_OPEN);
  EXPECT_TRUE(ui.Reported("Cannot create " + Arc()));
  EXPECT_EQ(ReadWhole(Arc()), before);
}

}  // namespace
}  // namespace qob::test
