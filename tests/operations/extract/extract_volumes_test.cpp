// Volume sets: entries split over volumes, the walk from volume to volume, and the
// restart at the first volume of a solid set.

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "tests/operations/extract/extract_fixture.h"

namespace qob::test {
namespace {

using Names = std::vector<std::string>;

TEST_F(ExtractTest, EntrySplitOverVolumesExtracts) {
  const std::string text = SampleText(6000, 8);
  struct Case {
    const char* Label;
    BuildEntry Entry;
  };
  const Case cases[] = {
      {"stored", {.Name = "big.txt", .Data = text}},
      {"compressed", {.Name = "big.txt", .Data = text + SampleText(60000, 9), .Compressed = true}},
      {"encrypted", {.Name = "big.txt", .Data = text, .Password = "pw"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    StartOver();
    Op.EditCommand().Password = "pw";
    const Names volumes =
        BuildArchive(Dir / "set.qob", {{.Name = "first.txt", .Data = "1"}, c.Entry}, {.VolumeSize = 2500});
    ASSERT_GE(volumes.size(), 2u);
    EXPECT_EQ(Extract({volumes.front()}), EXIT_SUCCESS_CODE);
    EXPECT_TRUE(Ui.Rows.empty());
    EXPECT_EQ(TempDir::Read(OutFile("big.txt")), c.Entry.Data);
    EXPECT_EQ(TempDir::Read(OutFile("first.txt")), "1");
  }
}

// The split entry is not read; the walk still has to pass its parts in the next
// volumes, whose part checks must not complain about data nobody read.
TEST_F(ExtractTest, UnselectedSplitEntryIsPassedOverIntoTheNextVolume) {
  const Names volumes = BuildArchive(
      Dir / "set.qob", {{.Name = "big.txt", .Data = SampleText(7000, 10)}, {.Name = "last.txt", .Data = "L"}},
      {.VolumeSize = 2500});
  ASSERT_GE(volumes.size(), 3u);
  EXPECT_EQ(Extract({volumes.front()}, {"last.txt"}), EXIT_SUCCESS_CODE);
  EXPECT_TRUE(Ui.Rows.empty());
  EXPECT_EQ(TempDir::Read(OutFile("last.txt")), "L");
  EXPECT_FALSE(std::filesystem::exists(OutFile("big.txt")));
}

TEST_F(ExtractTest, SolidSetReadFromALaterVolumeRestartsAtTheFirst) {
  const std::string text = SampleText(20000, 11);
  const Names volumes = BuildArchive(Dir / "set.qob",
                                     {{.Name = "a.txt", .Data = text, .Compressed = true},
                                      {.Name = "b.txt", .Data = text + "b", .Compressed = true}},
                                     {.Solid = true, .VolumeSize = 3000});
  ASSERT_GE(volumes.size(), 2u);
  EXPECT_EQ(Extract({volumes[1]}), EXIT_SUCCESS_CODE);
  EXPECT_TRUE(Ui.Rows.empty());
  EXPECT_EQ(TempDir::Read(OutFile("a.txt")), text);
  EXPECT_EQ(TempDir::Read(OutFile("b.txt")), text + "b");
}

// A later volume renamed to the self-extracting first volume's name would otherwise be
// restarted at itself for ever.
TEST_F(ExtractTest, LaterVolumeUnderTheFirstVolumesNameDoesNotRestartItself) {
  const Names volumes =
      BuildArchive(Dir / "set.qob", {{.Name = "a.txt", .Data = SampleText(20000, 14), .Compressed = true}},
                   {.Solid = true, .VolumeSize = 3000});
  ASSERT_GE(volumes.size(), 2u);
  std::filesystem::remove(volumes[0]);
  std::filesystem::rename(volumes[1], Dir / "set.exe");
  Extract({Dir / "set.exe"});
  EXPECT_FALSE(std::filesystem::exists(OutFile("a.txt")));
}

// A walk that starts at a later volume of a set that is not solid (whether the first
// volume is there or not) cannot extract the part that continues from the volume
// before: it says so by name and the result is no success; the entries that start in
// this volume extract.
TEST_F(ExtractTest, SetReadFromALaterVolumeNamesThePartItCannotExtract) {
  for (bool firstPresent : {false, true}) {
    SCOPED_TRACE(firstPresent ? "first volume present" : "first volume absent");
    StartOver();
    std::filesystem::remove_all(Dir / "set.qob");
    const Names volumes = BuildArchive(
        Dir / "set.qob",
        {{.Name = "split.txt", .Data = SampleText(4000, 12)}, {.Name = "later.txt", .Data = "later"}},
        {.VolumeSize = 2500});
    ASSERT_EQ(volumes.size(), 2u);
    if (!firstPresent) std::filesystem::remove(volumes[0]);
    EXPECT_EQ(Extract({volumes[1]}), EXIT_CRC);
    EXPECT_EQ(Errors(), Names{Text(TXT_BEGINS_IN_EARLIER_VOLUME, {"split.txt"})});
    EXPECT_EQ(Ui.Rows.front().Archive, volumes[1]);
    EXPECT_EQ(TempDir::Read(OutFile("later.txt")), "later");
    EXPECT_FALSE(std::filesystem::exists(OutFile("split.txt")));
  }
}

TEST_F(ExtractTest, MissingNextVolumeBreaksTheSplitEntry) {
  const Names volumes = BuildArchive(Dir / "set.qob", {{.Name = "split.txt", .Data = SampleText(4000, 13)}},
                                     {.VolumeSize = 2500});
  ASSERT_EQ(volumes.size(), 2u);
  std::filesystem::remove(volumes[1]);
  EXPECT_EQ(Extract({volumes[0]}), EXIT_CRC);
  EXPECT_TRUE(Ui.Reported(LoadText(TXT_VOLUME_ABSENT)));
  EXPECT_TRUE(Ui.Reported("CRC failed in split.txt. File is broken"));
  EXPECT_EQ(Files(), Names{"set.qob"});
}

}  // namespace
}  // namespace qob::test
