/*
 * Tests the built-in texts looked up by number, a translation catalog that replaces some of them,
 * and FormatText's expansion of printf-style placeholders from typed arguments.
 */
#include "core/resources/texts.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "core/resources/text_ids.h"
#include "tests/support/temp_dir.h"

namespace qob {
namespace {

TEST(TextsTest, LoadsBuiltinTextsByNumber) {
  EXPECT_EQ(LoadText(100), "OK");
  EXPECT_EQ(LoadText(TXT_WRITE_ERROR), "Write error. Probably the disk is full");
  EXPECT_EQ(LoadText(TXT_CANNOT_FIND_NEXT_VOLUME), "Ambrix cannot find the next volume.\nInsert disk with %s");
  EXPECT_EQ(LoadText(108), "Path \"%s\" is not accessible");
  EXPECT_EQ(LoadText(99), "");  // no text has this number
}

TEST(TextsTest, LoadingKeepsTheSystemErrorValue) {
  errno = EACCES;
  // LoadText must not change errno, so a caller can load a message and still report the system
  // cause.
  LoadText(TXT_CANNOT_OPEN);
  EXPECT_EQ(errno, EACCES);
}

TEST(TextsTest, TranslationReplacesTextsAndFallsBackForMissingOnes) {
  test::TempDir dir;
  // Catalog lines are a number, a tab and the text, with \" for a quote; the comment and the
  // malformed line are skipped without failing the install.
  std::string catalog = dir.Write("qoblng.txt", "# German\n101\tWarnung\n501\tKann %s nicht \\\"oeffnen\\\"\nbroken line\n");
  ASSERT_TRUE(InstallTranslation(catalog));
  EXPECT_EQ(LoadText(101), "Warnung");
  EXPECT_EQ(Text(TXT_CANNOT_OPEN, {"a.txt"}), "Kann a.txt nicht \"oeffnen\"");
  // 102 is missing from the catalog, so the built-in text is used.
  EXPECT_EQ(LoadText(102), "Error");
  RemoveTranslation();
  EXPECT_EQ(LoadText(101), "Warning");
  EXPECT_FALSE(InstallTranslation(dir / "missing.txt"));
}

TEST(TextsTest, FormatExpandsPlaceholdersSafely) {
  struct Case {
    const char* Format;
    std::vector<TextArg> Args;
    const char* Expected;
  };
  const Case cases[] = {
      {"%s: %s", {"a.qob", "Read error"}, "a.qob: Read error"},
      {"%d files found", {42}, "42 files found"},
      {"Erasing disk %c:", {'A'}, "Erasing disk A:"},
      {"%lX", {std::uint32_t{0x1A2B}}, "1A2B"},
      {"100%%", {}, "100%"},
      {"%s and %s", {"one"}, "one and "},  // a missing argument expands to nothing
      {"%d", {"text"}, "text"},            // a type mismatch never reads the wrong place
      {"%-5d|", {7}, "7|"},
      {"%ld bytes", {std::int64_t{-5000000000}}, "-5000000000 bytes"},
      {"trailing %", {}, "trailing %"},
      // Only the text breaks a message into lines: an argument's line breaks are shown.
      {"File \"%s\" header broken\nnext", {"a\nb\r.txt"}, "File \"a\\nb\\r.txt\" header broken\nnext"},
  };
  // Placeholders take no width, so "%-5d" prints just 7, and a lone % at the end is kept as it is.
  for (const Case& c : cases) EXPECT_EQ(FormatText(c.Format, c.Args), c.Expected) << c.Format;
}

}  // namespace
}  // namespace qob
