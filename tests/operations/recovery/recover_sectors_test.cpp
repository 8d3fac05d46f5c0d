// Rebuilding damaged sectors from the recovery record.

#include "operations/recovery/recover_sectors.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "tests/operations/recovery/recovery_test_support.h"

namespace qob::test {
namespace {

struct Recovered {
  RecoverSectorsResult Result = RECOVERY_RECORD_NOT_FOUND;
  std::string Output;
  std::vector<std::string> Texts;  // the command window's lines
  std::vector<Diagnostic> Rows;
  int ExitCode = 0;
};

Recovered Recover(const std::string& damagedPath, const std::string& outputPath) {
  Recovered recovered;
  RecordingUi ui;
  Operation op(ui);
  op.BeginOperation();
  {
    Archive damaged(op);
    EXPECT_TRUE(damaged.Open(damagedPath));
    File output(op);
    EXPECT_TRUE(output.Create(outputPath));
    recovered.Result = RecoverSectors(op, damaged, output);
    output.Close();
  }
  op.EndOperation();
  recovered.Output = ReadWhole(outputPath);
  recovered.Texts = ui.OperationTexts;
  recovered.Rows = ui.Rows;
  recovered.ExitCode = op.ExitCode;
  return recovered;
}

bool Said(const Recovered& recovered, const std::string& text) {
  return std::find(recovered.Texts.begin(), recovered.Texts.end(), text) != recovered.Texts.end();
}

class RecoverSectorsTest : public ::testing::Test {
 protected:
  // A protected archive of `size` bytes with N parity sectors; returns its bytes.
  std::string MakeProtected(std::size_t size, int n) {
    BuildArchiveOfSize(Path(), size);
    Protect(Path(), n);
    return ReadWhole(Path());
  }
  std::string Path() const { return dir / "arc.qob"; }
  std::string Damaged() const { return dir / "damaged.qob"; }
  std::string Out() const { return dir / "_recover.qob"; }

  TempDir dir;
};

TEST_F(RecoverSectorsTest, IntactArchiveIsCopiedAsItIs) {
  std::string original = MakeProtected(20000, 2);
  Recovered recovered = Recover(Path(), Out());
  EXPECT_EQ(recovered.Result, SECTORS_ALL_GOOD);
  EXPECT_EQ(recovered.Output, original);
  EXPECT_TRUE(Said(recovered, "---> recovery record found"));
  EXPECT_EQ(recovered.ExitCode, 0);
}

TEST_F(RecoverSectorsTest, ArchiveWithoutRecordWritesNothing) {
  BuildArchiveOfSize(Path(), 5000);
  Recovered recovered = Recover(Path(), Out());
  EXPECT_EQ(recovered.Result, RECOVERY_RECORD_NOT_FOUND);
  EXPECT_TRUE(recovered.Output.empty());
  EXPECT_TRUE(Said(recovered, "Searching for recovery record"));
  EXPECT_TRUE(Said(recovered, "---> recovery record not found"));
}

TEST_F(RecoverSectorsTest, OneDamagedByteIsRebuiltFromItsGroup) {
  std::string original = MakeProtected(8000, 4);
  std::string damaged = original;
  DamageBytes(damaged, 5 * 512 + 100, 1);
  WriteWhole(Damaged(), damaged);

  Recovered recovered = Recover(Damaged(), Out());
  EXPECT_EQ(recovered.Result, SECTORS_ALL_GOOD);
  EXPECT_EQ(recovered.Output, original);
  EXPECT_TRUE(Said(recovered, "Sector 5 (offsets A00...C00) damaged"));
  EXPECT_TRUE(Said(recovered, "---> sector recovered"));
  EXPECT_EQ(ReadWhole(Damaged()), damaged) << "the damaged archive is only read";
}

// Two damaged sectors of one group leave a mask that holds both damages. Where they lie
// in different halves, applying the mask from the front rebuilds the first and from the
// back the second; where they overlap nothing can tell them apart.
TEST_F(RecoverSectorsTest, TwoDamagedSectorsInOneGroup) {
  std::string original = MakeProtected(20000, 4);
  struct Row {
    std::size_t FirstOffset;
    std::size_t SecondOffset;
    bool Recoverable;
  };
  for (const Row& row : {Row{10, 400, true}, Row{400, 10, true}, Row{100, 120, false}}) {
    std::string damaged = original;
    DamageBytes(damaged, 3 * 512 + row.FirstOffset, 40, 11);
    DamageBytes(damaged, 7 * 512 + row.SecondOffset, 40, 12);
    WriteWhole(Damaged(), damaged);
    Recovered recovered = Recover(Damaged(), Out());
    if (row.Recoverable) {
      EXPECT_EQ(recovered.Result, SECTORS_ALL_GOOD) << row.FirstOffset;
      EXPECT_EQ(recovered.Output, original) << row.FirstOffset;
    } else {
      EXPECT_EQ(recovered.Result, SECTORS_NOT_ALL_RECOVERED);
      EXPECT_EQ(recovered.Output, damaged) << "sectors that cannot be rebuilt stay as read";
      EXPECT_EQ(recovered.ExitCode, EXIT_CRC);
      ASSERT_FALSE(recovered.Rows.empty());
      EXPECT_EQ(recovered.Rows.front().Text, "---> cannot recover sector");
    }
  }
}

TEST_F(RecoverSectorsTest, RecordFoundBySearchWhenArchiveHeaderIsDestroyed) {
  std::string original = MakeProtected(70000, 8);
  std::string damaged = original;
  DamageBytes(damaged, 0, 30);  // the marker and the archive header
  WriteWhole(Damaged(), damaged);
  Recovered recovered = Recover(Damaged(), Out());
  EXPECT_EQ(recovered.Result, SECTORS_ALL_GOOD);
  EXPECT_EQ(recovered.Output, original);
}

// An archive stored inside the protected one looks like the archive itself once the
// outer marker is destroyed; its header, which has no recovery flag, must not end the
// search for the outer record.
TEST_F(RecoverSectorsTest, StoredArchiveInsideDoesNotHideTheRecord) {
  BuildArchiveOfSize(dir / "inner.qob", 4000);
  BuildArchive(Path(), {{.Name = "inner.qob", .Data = ReadWhole(dir / "inner.qob")},
                        {.Name = "more.bin", .Data = NoiseBytes(9000, 4)}});
  Protect(Path(), 2);
  std::string original = ReadWhole(Path());
  std::string damaged = original;
  DamageBytes(damaged, 0, 7);  // the marker
  WriteWhole(Damaged(), damaged);
  Recovered recovered = Recover(Damaged(), Out());
  EXPECT_EQ(recovered.Result, SECTORS_ALL_GOOD);
  EXPECT_EQ(recovered.Output, original);
}

// A record inside the protected area (here: the one an archive had before it was
// protected again) is not the one to use: the last record protects it as well.
TEST_F(RecoverSectorsTest, LastOfTwoRecordsIsUsed) {
  MakeProtected(30000, 2);
  std::size_t firstRecordEnd = ReadWhole(Path()).size();
  Protect(Path(), 2);
  std::string original = ReadWhole(Path());
  std::string damaged = original;
  DamageBytes(damaged, firstRecordEnd - 300, 20);  // inside the first record's parity
  WriteWhole(Damaged(), damaged);
  Recovered recovered = Recover(Damaged(), Out());
  EXPECT_EQ(recovered.Result, SECTORS_ALL_GOOD);
  EXPECT_EQ(recovered.Output, original);
}

// Counts read from a damaged file are used only when they fit the file: a record whose
// header checksum was made to match any of these is ignored, never followed.
TEST_F(RecoverSectorsTest, RecordWithCountsThatDoNotFitIsIgnored) {
  std::string original = MakeProtected(6000, 2);
  const std::size_t at = 6000;
  struct Row {
    const char* Label;
    std::size_t Offset;
    std::uint32_t Value;
    int Width;
  };
  for (const Row& row :
       {Row{"no parity sectors", 12, 0, 2}, Row{"33 parity sectors", 12, 33, 2},
        Row{"sector count too high", 14, 13, 4}, Row{"sector count huge", 14, 0xFFFFFFF0u, 4},
        Row{"data size too small", 7, 100, 4}, Row{"version 21", 11, 21, 1}}) {
    std::string bytes = original;
    auto* header = reinterpret_cast<std::uint8_t*>(bytes.data() + at);
    if (row.Width == 1) header[row.Offset] = static_cast<std::uint8_t>(row.Value);
    if (row.Width == 2) StoreLE16(header + row.Offset, static_cast<std::uint16_t>(row.Value));
    if (row.Width == 4) StoreLE32(header + row.Offset, row.Value);
    StoreLE16(header, static_cast<std::uint16_t>(~Crc32Update(0xFFFFFFFF, header + 2, 24)));
    WriteWhole(Damaged(), bytes);
    Recovered recovered = Recover(Damaged(), Out());
    EXPECT_EQ(recovered.Result, RECOVERY_RECORD_NOT_FOUND) << row.Label;
    EXPECT_TRUE(recovered.Output.empty()) << row.Label;
  }
  // A record whose parity sectors were cut off by the end of the file.
  WriteWhole(Damaged(), original.substr(0, original.size() - 100));
  EXPECT_EQ(Recover(Damaged(), Out()).Result, RECOVERY_RECORD_NOT_FOUND);
}

// Every position of the file is searched: a record right at a piece boundary of the
// search is found as well as any other. The search reads pieces of 16384 bytes from the
// end; bytes behind the record (appended to the damaged file) move it to the boundaries.
TEST_F(RecoverSectorsTest, SearchFindsRecordAtEveryPosition) {
  std::string protectedArchive = MakeProtected(3000, 1);
  const std::size_t recordSize = protectedArchive.size() - 3000;
  for (std::size_t distanceFromEnd : {16384u, 16385u, 32743u, 32744u}) {
    std::string original = protectedArchive + NoiseBytes(distanceFromEnd - recordSize, 5);
    std::string damaged = original;
    DamageBytes(damaged, 0, 30);
    WriteWhole(Damaged(), damaged);
    Recovered recovered = Recover(Damaged(), Out());
    EXPECT_EQ(recovered.Result, SECTORS_ALL_GOOD) << "record " << distanceFromEnd << " bytes before the end";
    EXPECT_EQ(recovered.Output, original) << "record " << distanceFromEnd << " bytes before the end";
  }
}

// For every parity count, damage that leaves at most one damaged sector in each group
// of the protected area is rebuilt to the original bytes (which test clean: checked
// once per count, since every other run's output is the same bytes).
TEST_F(RecoverSectorsTest, RecoverableDamageIsAlwaysRebuilt) {
  std::mt19937 random(20240611);
  for (int n = 1; n <= 8; ++n) {
    const std::size_t size = 100000 + static_cast<std::size_t>(n * n) * 30000 + 317;  // 130 KB to 2 MB
    std::string original = MakeProtected(size, n);
    bool outputTested = false;
    const std::size_t sectors = (size + 511) / 512;

    // Sectors to damage: the first (archive header), the last (short) and random ones.
    std::vector<std::size_t> sample = {0, sectors - 1};
    std::uniform_int_distribution<std::size_t> anySector(1, sectors - 2);
    while (sample.size() < 20) sample.push_back(anySector(random));

    // Runs of at most one sector per group, taken from the sample in order.
    std::size_t next = 0;
    while (next < sample.size()) {
      std::set<std::size_t> groups;
      std::string damaged = original;
      std::vector<std::size_t> hit;
      while (next < sample.size() && !groups.count(sample[next] % static_cast<std::size_t>(n))) {
        std::size_t sector = sample[next++];
        groups.insert(sector % static_cast<std::size_t>(n));
        std::size_t inSector = sector == sectors - 1 ? size - sector * 512 : 512;
        std::uniform_int_distribution<std::size_t> length(1, std::min<std::size_t>(inSector, 64));
        std::size_t burst = length(random);
        std::uniform_int_distribution<std::size_t> start(0, inSector - burst);
        DamageBytes(damaged, sector * 512 + start(random), burst, static_cast<std::uint32_t>(random()));
        hit.push_back(sector);
      }
      WriteWhole(Damaged(), damaged);
      Recovered recovered = Recover(Damaged(), Out());
      ASSERT_EQ(recovered.Result, SECTORS_ALL_GOOD) << "N " << n << ", first sector " << hit.front();
      ASSERT_TRUE(recovered.Output == original) << "N " << n << ", first sector " << hit.front();
      if (!outputTested) {
        ASSERT_EQ(RunExtraction(CommandKind::Test, Out()).ExitCode, 0) << "N " << n;
        outputTested = true;
      }
    }
  }
}

}  // namespace
}  // namespace qob::test
