// Encrypted entries and volume sets, read back through the extraction operation.

#include <filesystem>
#include <map>

#include "archive/format/qob_format.h"
#include "tests/operations/add/add_fixture.h"

namespace qob::test {
namespace {

TEST_F(AddTest, EncryptedFilesOpenOnlyWithTheirPassword) {
  const std::string text = TextBytes(20000, 31);
  WriteSource("one.txt", text);
  WriteSource("two.txt", text);
  ASSERT_EQ(Add([](CommandData& cmd) { cmd.Password = "right"; }), EXIT_SUCCESS_CODE);

  const ReadArchiveResult archive = ReadArchive(Arc(), "right");
  ASSERT_EQ(archive.Entries.size(), 2u);
  for (const ReadEntry& entry : archive.Entries) {
    EXPECT_TRUE(entry.Flags & LHD_PASSWORD);
    EXPECT_TRUE(entry.Intact);
    // TextBytes is built from words such as "archive ", so finding one in the packed bytes would
    // mean plain text had been stored.
    EXPECT_EQ(entry.Packed.find("archive"), std::string::npos);
  }
  // Each file's key is set up afresh: the same bytes encrypt the same way.
  EXPECT_TRUE(archive.Entries[0].Packed == archive.Entries[1].Packed);

  const ExtractedFiles right = ExtractAll(Arc(), Dir / "right", "right");
  EXPECT_EQ(right.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_TRUE((right.Files == std::map<std::string, std::string>{{"one.txt", text}, {"two.txt", text}}));
  // A wrong password still runs to the end but fails the CRC checks, and no extracted file may
  // equal the text.
  const ExtractedFiles wrong = ExtractAll(Arc(), Dir / "wrong", "wrong");
  EXPECT_EQ(wrong.ExitCode, EXIT_CRC);
  for (const auto& [name, data] : wrong.Files) EXPECT_FALSE(data == text) << name;
}

struct VolumeCase {
  std::string Name;
  std::uint32_t SolidFlags;
  bool Existing;  // an archive that is not a volume set becomes one
  int Continued;  // entries that continue a solid stream
};

class AddVolumes : public AddTest, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(AddVolumes, SmallVolumesHoldEverything) {
  // The random files alone, 80000 bytes, fill four volumes of 20000, and the text packs well, so
  // at least five volumes in all are expected.
  constexpr std::int64_t VOLUME_SIZE = 20000;
  std::map<std::string, std::string> expected;
  if (GetParam().Existing) {
    expected["old.txt"] = TextBytes(3000, 40);
    WriteSource("old.txt", expected["old.txt"]);
    // This first run adds without volumes, so the second run turns a plain archive into a set.
    ASSERT_EQ(Add(), EXIT_SUCCESS_CODE);
  }
  expected["r1.bin"] = RandomBytes(50000, 41);
  expected["t.txt"] = TextBytes(60000, 42);
  expected["r2.bin"] = RandomBytes(30000, 43);
  for (const auto& [name, data] : expected) WriteSource(name, data);

  ASSERT_EQ(Add([](CommandData& cmd) {
              cmd.VolumesOn = 1;
              cmd.VolumeSize = VOLUME_SIZE;
              cmd.UpdateOnly = 1;
              cmd.SolidFlags = GetParam().SolidFlags;
            }),
            EXIT_SUCCESS_CODE);
  std::vector<std::string> volumes = {Arc()};
  // Volumes after the first are named arc.q00, arc.q01 and so on, and the loop stops at the first
  // missing name.
  for (char c = '0'; std::filesystem::exists(Dir / std::string("arc.q0") + c); ++c)
    volumes.push_back(Dir / std::string("arc.q0") + c);
  EXPECT_GE(volumes.size(), 5u);
  // Every volume, the first one included, must stay within VOLUME_SIZE.
  for (const std::string& volume : volumes)
    EXPECT_LE(std::filesystem::file_size(volume), VOLUME_SIZE) << volume;

  // Each file spans volumes: a group per volume ends after each.
  const ReadArchiveResult archive = ReadArchive(Arc());
  int continued = 0;
  for (const ReadEntry& entry : archive.Entries) {
    EXPECT_TRUE(entry.Intact) << entry.Name;
    if (entry.Flags & LHD_SOLID) ++continued;
  }
  // In NewSolid the three new files form one stream: the first starts it and the other two
  // continue it, which gives 2.
  EXPECT_EQ(continued, GetParam().Continued);

  const ExtractedFiles extracted = ExtractAll(Arc(), Dir / "out");
  EXPECT_EQ(extracted.ExitCode, EXIT_SUCCESS_CODE);
  EXPECT_TRUE(extracted.Files == expected);
  // No work file may remain from any finished volume.
  EXPECT_TRUE(LeftoverWorkFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sets, AddVolumes,
    ::testing::Values(VolumeCase{"New", 0, false, 0}, VolumeCase{"NewSolid", SOLID_ON, false, 2},
                      VolumeCase{"NewSolidGroupPerVolume", SOLID_ON | SOLID_PER_VOLUME, false, 0},
                      VolumeCase{"FromAnArchive", 0, true, 0}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace qob::test
