/*
 * Tests the edit history that SettingsStore keeps for each history id. SaveHistory puts a text on
 * top, moves a text it already holds up instead of storing it twice, drops the oldest entry past
 * sixteen and ignores empty text. LoadHistory returns the entries newest first. Each test gets a
 * fresh temporary folder with a settings file in it. Entries live under the numbered values "0",
 * "1" and so on of the section that EditHistorySection names, and the gap test checks how those
 * numbers shift on a save.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/settings_store.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

class EditHistoryTest : public ::testing::Test {
protected:
  // Fills the history so that entry i holds "t<i>".
  void FillHistory(std::size_t count) {
    // Saves from the highest index down, so the last save, "t0", lands on top: with count 3 the
    // saves are t2, t1, t0, and the history reads t0, t1, t2. A failed ASSERT here returns from
    // this helper only, not from the calling test.
    for (std::size_t i = count; i-- > 0;) ASSERT_TRUE(store.SaveHistory(HISTORY_EXTRACT_PATH, Entry(i)));
  }
  static std::string Entry(std::size_t index) { return "t" + std::to_string(index); }
  std::vector<std::string> Entries(std::initializer_list<int> indexes) {
    std::vector<std::string> entries;
    for (int i : indexes) entries.push_back(Entry(static_cast<std::size_t>(i)));
    return entries;
  }
  std::vector<std::string> History() const { return store.LoadHistory(HISTORY_EXTRACT_PATH); }

  test::TempDir dir;
  // Built after dir, because members initialise in declaration order and the path is taken from
  // dir.
  SettingsStore store{dir / "ambrix.ini"};
};

TEST_F(EditHistoryTest, NewestFirst) {
  FillHistory(3);
  EXPECT_EQ(History(), Entries({0, 1, 2}));
  // Value "0" of the section holds the newest entry.
  EXPECT_EQ(store.ReadText(EditHistorySection(HISTORY_EXTRACT_PATH), "0"), "t0");
  // Other histories are apart.
  EXPECT_TRUE(store.LoadHistory(HISTORY_SELECT_MASK).empty());
}

TEST_F(EditHistoryTest, KnownTextMovesToTheTop) {
  FillHistory(16);
  ASSERT_TRUE(store.SaveHistory(HISTORY_EXTRACT_PATH, "t7"));
  // t7 leaves index 7 and goes first, so the list stays at sixteen: t0 to t6 each move down one
  // place, and t8 to t15 keep theirs.
  EXPECT_EQ(History(), Entries({7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}));
  ASSERT_TRUE(store.SaveHistory(HISTORY_EXTRACT_PATH, "t7"));  // already on top: nothing moves
  EXPECT_EQ(History(), Entries({7, 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15}));
  // "T0" is new because its case differs: it goes on top, t7 moves to index 1, t0 to index 2, and
  // t15 falls off.
  ASSERT_TRUE(store.SaveHistory(HISTORY_EXTRACT_PATH, "T0"));  // the comparison is exact
  EXPECT_EQ(History().front(), "T0");
  EXPECT_EQ(History()[2], "t0");
}

TEST_F(EditHistoryTest, NewTextDropsTheOldestOfSixteen) {
  FillHistory(16);
  ASSERT_TRUE(store.SaveHistory(HISTORY_EXTRACT_PATH, "new"));
  std::vector<std::string> expected = Entries({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
  expected.insert(expected.begin(), "new");
  EXPECT_EQ(History(), expected);
  // The sixteenth entry, t15, is dropped rather than moved to a value "16".
  EXPECT_EQ(store.FindText(EditHistorySection(HISTORY_EXTRACT_PATH), "16"), std::nullopt);
}

TEST_F(EditHistoryTest, EmptyTextIsNotStored) {
  FillHistory(2);
  // Skipping empty text still counts as success.
  EXPECT_TRUE(store.SaveHistory(HISTORY_EXTRACT_PATH, ""));
  EXPECT_EQ(History(), Entries({0, 1}));
}

TEST_F(EditHistoryTest, GapsMoveDownWithTheEntries) {
  // A hand-edited history with holes: "1" missing and "3" empty.
  std::string section = EditHistorySection(HISTORY_EXTRACT_PATH);
  ASSERT_TRUE(store.WriteText(section, "0", "a"));
  ASSERT_TRUE(store.WriteText(section, "2", "c"));
  ASSERT_TRUE(store.WriteText(section, "3", ""));
  ASSERT_TRUE(store.WriteText(section, "4", "e"));
  // Every number moves up by one, holes included: the missing "1" becomes a missing "2", and the
  // empty "3" becomes "4", where it reads as absent.
  ASSERT_TRUE(store.SaveHistory(HISTORY_EXTRACT_PATH, "new"));
  SettingsView settings = store.Read();
  EXPECT_EQ(settings.FindText(section, "0"), "new");
  EXPECT_EQ(settings.FindText(section, "1"), "a");
  EXPECT_EQ(settings.FindText(section, "2"), std::nullopt);
  EXPECT_EQ(settings.FindText(section, "3"), "c");
  EXPECT_EQ(settings.FindText(section, "4"), std::nullopt);
  EXPECT_EQ(settings.FindText(section, "5"), "e");
  // LoadHistory skips the holes, so only the four stored texts come back.
  EXPECT_EQ(History(), (std::vector<std::string>{"new", "a", "c", "e"}));
}

}  // namespace
}  // namespace qob
