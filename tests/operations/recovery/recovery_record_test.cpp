// Writing the recovery record: its bytes, its size choice, the archive header's flag,
// and archives that stay readable with the record at their end.

#include <gtest/gtest.h>

#include <filesystem>

#include "operations/add/add.h"
#include "operations/recovery/recovery_layout.h"
#include "tests/operations/recovery/recovery_test_support.h"

namespace qob::test {
namespace {

struct RecordCase {
  const char* Label;
  std::size_t ArchiveSize;
  std::size_t SfxSize;  // bytes in front of the marker
  int Requested;
  int ExpectedN;
  std::size_t ExpectedSectors;
};

class RecordBytes : public ::testing::TestWithParam<RecordCase> {};

// The record appended to an archive equals the one computed from the layout alone, the
// archive header carries the flag, and the archive still tests clean: the record block
// ends where the file ends.
TEST_P(RecordBytes, MatchIndependentComputation) {
  const RecordCase& c = GetParam();
  TempDir dir;
  std::string path = dir / "arc.qob";
  BuildArchiveOfSize(path, c.ArchiveSize);
  std::string original = std::string(c.SfxSize, 'M') + ReadWhole(path);
  WriteWhole(path, original);

  Protect(path, c.Requested);

  std::string result = ReadWhole(path);
  std::string expectedHead = WithProtectFlag(original, c.SfxSize);
  ASSERT_GT(result.size(), original.size());
  EXPECT_EQ(result.substr(0, original.size()), expectedHead);
  EXPECT_EQ(result.substr(original.size()), ExpectedRecord(expectedHead, c.ExpectedN));
  EXPECT_EQ(LoadLE16(reinterpret_cast<const std::uint8_t*>(result.data()) + original.size() + 12),
            c.ExpectedN);
  EXPECT_EQ(LoadLE32(reinterpret_cast<const std::uint8_t*>(result.data()) + original.size() + 14),
            c.ExpectedSectors);
  ExtractionRun test = RunExtraction(CommandKind::Test, path);
  EXPECT_EQ(test.ExitCode, 0);
  EXPECT_TRUE(test.Rows.empty()) << test.Rows.front().Text;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RecordBytes,
                         ::testing::Values(RecordCase{"AutomaticSmall", 1000, 0, -1, 2, 2},
                                           RecordCase{"EightOverHundredSectors", 51000, 0, 8, 8, 100},
                                           RecordCase{"TinyArchiveGetsOneSector", 300, 0, -1, 1, 1},
                                           RecordCase{"AutomaticMedium", 60000, 0, -1, 4, 118},
                                           RecordCase{"AutomaticLarge", 600000, 0, -1, 8, 1172},
                                           RecordCase{"RequestAboveEightIsCut", 9000, 0, 12, 8, 18},
                                           RecordCase{"BehindSelfExtractingModule", 5000, 1500, 3, 3, 13}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST(ParitySectorCount, AutomaticThresholdsAndLimits) {
  struct Row {
    int Requested;
    std::int64_t Size;
    int Expected;
  };
  for (const Row& row : {Row{-1, 49999, 2}, Row{-1, 50000, 4}, Row{-1, 499999, 4}, Row{-1, 500000, 8},
                         Row{-1, 1000, 2}, Row{-1, 1023, 2}, Row{-1, 1024, 2}, Row{-1, 511, 1},
                         Row{3, 1 << 20, 3}, Row{8, 2000, 4}, Row{9, 1 << 20, 8}})
    EXPECT_EQ(ParitySectorCount(row.Requested, row.Size), row.Expected)
        << row.Requested << " for " << row.Size << " bytes";
}

TEST(RecoverySectorsForVolumes, AutomaticSizeFollowsVolumeSize) {
  struct Row {
    int Requested;
    std::int64_t VolumeSize;
    int Expected;
  };
  for (const Row& row :
       {Row{-1, 30000, 2}, Row{-1, 100000, 4}, Row{-1, 1 << 24, 8}, Row{5, 100000, 5}, Row{0, 100000, 0}}) {
    EXPECT_EQ(RecoverySectorsForVolumes(row.Requested, row.VolumeSize), row.Expected)
        << row.Requested << " for volumes of " << row.VolumeSize;
  }
}

TEST(AddRecoveryRecord, NothingWhenNoneAsked) {
  TempDir dir;
  std::string path = dir / "arc.qob";
  BuildArchiveOfSize(path, 3000);
  std::string before = ReadWhole(path);
  Protect(path, 0);
  EXPECT_EQ(ReadWhole(path), before);
}

// The add operation's finishing step puts a record at the end of the archive and of
// every volume, each record fitting the room the volume kept for it.
class AddWithRecord : public ::testing::Test {
 protected:
  int Add(const std::function<void(CommandData&)>& settings) {
    op.BeginOperation();
    op.EditCommand().Command = CommandKind::Add;
    op.EditCommand().ArchiveName = dir / "arc.qob";
    op.EditCommand().FileMasks.Add(dir / "src/*");
    op.EditCommand().PathMode = PATHS_NO_BASE;
    settings(op.EditCommand());
    try {
      UpdateArchive(op);
    } catch (const OperationStopped&) {
    }
    op.EndOperation();
    return op.ExitCode;
  }

  // Checks that the file ends with a record that protects everything before it.
  static void ExpectProtected(const std::string& path) {
    std::string bytes = ReadWhole(path);
    ASSERT_GT(bytes.size(), 26u) << path;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The main header flag, right behind the marker.
    EXPECT_TRUE(LoadLE16(data + 7 + 3) & 0x40) << path;
    for (int n = 1; n <= 8; ++n) {
      for (std::size_t protectedSize = 0; protectedSize + 26 < bytes.size(); protectedSize += 1) {
        std::size_t sectors = (protectedSize + 511) / 512;
        if (protectedSize + 26 + 2 * sectors + 512 * static_cast<std::size_t>(n) != bytes.size()) continue;
        std::string protectedBytes = bytes.substr(0, protectedSize);
        if (bytes.substr(protectedSize) == ExpectedRecord(protectedBytes, n)) return;
      }
    }
    ADD_FAILURE() << path << " does not end with a record over the bytes before it";
  }

  TempDir dir;
  RecordingUi ui;
  Operation op{ui};
};

// The archive comment embedded in the archive header stays as it was when the header
// gets the recovery flag.
TEST_F(AddWithRecord, SingleArchiveWithComment) {
  dir.Write("src/a.bin", NoiseBytes(70000, 1));
  dir.Write("src/b.txt", std::string(20000, 'b'));
  std::string commentFile = dir.Write("comment.txt", "kept as written");
  ASSERT_EQ(Add([&](CommandData& cmd) {
              cmd.RecoverySectors = -1;
              cmd.CommentFile = "z" + commentFile;
            }),
            0);
  ExpectProtected(dir / "arc.qob");
  EXPECT_EQ(RunExtraction(CommandKind::Test, dir / "arc.qob").ExitCode, 0);

  op.BeginOperation();
  Archive archive(op);
  ASSERT_TRUE(archive.Open(dir / "arc.qob"));
  ASSERT_TRUE(archive.CheckFormat(false));
  EXPECT_EQ(archive.ReadArchiveComment(1000), "kept as written");
  EXPECT_TRUE(ui.Rows.empty());
}

TEST_F(AddWithRecord, EveryVolumeWithinItsSize) {
  constexpr std::int64_t VOLUME_SIZE = 40000;
  dir.Write("src/a.bin", NoiseBytes(150000, 2));
  ASSERT_EQ(Add([&](CommandData& cmd) {
              cmd.RecoverySectors = -1;
              cmd.VolumesOn = 1;
              cmd.VolumeSize = VOLUME_SIZE;
            }),
            0);
  int volumes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (!entry.is_regular_file()) continue;
    ++volumes;
    EXPECT_LE(static_cast<std::int64_t>(entry.file_size()), VOLUME_SIZE) << entry.path();
    ExpectProtected(entry.path().string());
  }
  EXPECT_GE(volumes, 4);
  EXPECT_EQ(RunExtraction(CommandKind::Test, dir / "arc.qob").ExitCode, 0);
}

}  // namespace
}  // namespace qob::test
