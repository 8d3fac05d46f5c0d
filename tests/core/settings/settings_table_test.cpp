/*
 * Tests the settings table and its key constants. FindDuplicateRow returns the index of the first
 * row whose section and name repeat an earlier row's pair, whatever the value type, or nullopt
 * when there is none. The key constants carry the table's defaults, which a store over a missing
 * file returns.
 */
#include "core/settings/settings_table.h"

#include <gtest/gtest.h>

#include <array>

#include "core/settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

TEST(SettingsTableTest, EverySectionAndNamePairIsUnique) {
  EXPECT_EQ(FindDuplicateRow(SETTINGS_TABLE), std::nullopt);

  // The check itself finds a repeat, also far from the first row, and tells one name
  // in two sections apart from a repeat.
  using namespace settings_rows;
  const std::array rows{Number("General", "Log", 0), Number("Compression", "Log", 0), Text("Paths", "X"),
                        Number("General", "Sound", 1), Record("General", "Log", 4)};
  // Row 4 repeats row 0's General and Log pair even though its type differs, while Compression and
  // Log is a different pair.
  EXPECT_EQ(FindDuplicateRow(rows), 4u);
  // The first four rows hold no repeat.
  EXPECT_EQ(FindDuplicateRow(std::span(rows).first(4)), std::nullopt);
}

TEST(SettingsTableTest, KeysCarryTheTableDefaults) {
  test::TempDir dir;
  SettingsStore store(dir / "ambrix.ini");
  // The temporary folder has no settings file, so every read returns the table default.
  SettingsView settings = store.Read();
  EXPECT_EQ(settings.ReadNumber(SETTING_GENERAL_LOG_SIZE), 1000u);
  EXPECT_EQ(settings.ReadNumber(SETTING_COMMENT_LEFT_BORDER), 350u);
  EXPECT_EQ(settings.ReadNumber(SETTING_VIEWER_TYPE), 2u);
  std::uint32_t fileWidths[4], arcWidths[5];
  for (std::size_t i = 0; i < 4; ++i) fileWidths[i] = settings.ReadNumber(SETTING_FILE_COLUMN_WIDTHS[i]);
  for (std::size_t i = 0; i < 5; ++i) arcWidths[i] = settings.ReadNumber(SETTING_ARC_COLUMN_WIDTHS[i]);
  EXPECT_EQ(std::to_array(fileWidths), (std::array<std::uint32_t, 4>{120, 80, 120, 85}));
  EXPECT_EQ(std::to_array(arcWidths), (std::array<std::uint32_t, 5>{120, 80, 80, 120, 85}));
  // Length is the byte size of a record setting.
  EXPECT_EQ(SETTING_MAIN_WINDOW_PLACEMENT.Length, 44u);
  EXPECT_EQ(SETTING_FILE_LIST_FONT.Length, 60u);
}

}  // namespace
}  // namespace qob
