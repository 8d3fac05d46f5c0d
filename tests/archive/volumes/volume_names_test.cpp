// Names of volume sets, archive names made from the date, and the room of a volume.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "archive/volumes/date_name.h"
#include "archive/volumes/volume_name.h"
#include "archive/volumes/volume_room.h"

namespace qob {
namespace {

TEST(AdvanceVolumeName, CountsTheExtensionOfTheFileNamePartUp) {
  const struct {
    const char* Name;
    const char* Next;
  } cases[] = {
      {"arc.qob", "arc.q00"},
      {"arc.q00", "arc.q01"},
      {"arc.q09", "arc.q10"},
      {"arc.q99", "arc.r00"},
      {"arc.999", "arc.A00"},
      {"arc.exe", "arc.q00"},
      {"arc.EXE", "arc.q00"},
      {"arc.run", "arc.q00"},
      {"arc", "arc.q00"},
      {"arc.", "arc.q00"},
      {"arc.txt", "arc.t00"},
      {"arc.t", "arc.t00"},
      // Characters after the third stay; only the digits count.
      {"arc.q19x", "arc.q20x"},
      // Dots in folder names are not extensions.
      {"/media/disk.1/arc", "/media/disk.1/arc.q00"},
      {"/media/disk.q05/arc.q05", "/media/disk.q05/arc.q06"},
  };
  for (const auto& c : cases) EXPECT_EQ(AdvanceVolumeName(c.Name), c.Next) << c.Name;
}

TEST(AdvanceVolumeName, NeverRepeatsANameAcrossCarries) {
  std::set<std::string> seen;
  std::string name = "backup.qob";
  for (int i = 0; i < 300; ++i) {
    name = AdvanceVolumeName(name);
    EXPECT_TRUE(seen.insert(name).second) << name;
  }
  // q00..q99, r00..r99, s00..s99.
  EXPECT_EQ(name, "backup.s99");
}

TEST(ApplyDateToName, PutsTheDateBeforeTheExtension) {
  const LocalDateTime when{2024, 1, 5, 10, 30, 0};
  const struct {
    const char* Name;
    const char* Pattern;
    const char* Result;
  } cases[] = {
      {"backup.qob", "", "backup20240105103000.qob"},
      {"backup.qob", "dd-MMM-yy", "backup05-Jan-24.qob"},
      {"backup.qob", "hhmm", "backup1030.qob"},
      // Month letters before the hours stay months; after them they are minutes.
      {"backup.qob", "mm-hh-mm", "backup01-10-30.qob"},
      // More letters than digits are padded with zeros in front.
      {"backup.qob", "yyyyy_s", "backup02024_0.qob"},
      {"backup", "yymmdd", "backup240105"},
      {"/srv/a.b/backup", "yymmdd", "/srv/a.b/backup240105"},
  };
  for (const auto& c : cases) EXPECT_EQ(ApplyDateToName(c.Name, c.Pattern, when), c.Result) << c.Pattern;
}

TEST(ComputeVolumeRoom, DeductsWhatEveryVolumeCarriesButNeverGoesBelow512) {
  const struct {
    std::int64_t VolumeSize;
    std::int32_t RecoverySectors;
    std::int64_t StartSize;  // self-extracting module, marker and archive header
    bool Authenticity;
    std::int64_t Room;
  } cases[] = {
      {100000, 3, 20, false, 98034},
      {100000, 0, 20, false, 99980},
      {100000, 0, 4096 + 20 + 26, false, 95858},
      // The signed block holds "arc.qob" (7) and "user" (4) beside its 182 bytes.
      {100000, 0, 20, true, 100000 - 20 - 7 - 4 - 182},
      {600, 1, 20, false, 512},
      {530, 0, 20, false, 512},
      {0, 0, 20, false, 512},
  };
  for (const auto& c : cases) {
    const VolumeRoomInputs inputs{c.VolumeSize, c.RecoverySectors, c.Authenticity};
    EXPECT_EQ(ComputeVolumeRoom(inputs, c.StartSize, "/home/me/arc.qob", "user"), c.Room) << c.VolumeSize;
  }
}

}  // namespace
}  // namespace qob
