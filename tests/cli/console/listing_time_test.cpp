// The listing's times and comment line, apart from a run: the form the locale asks for
// and the text it gives, under the C locale the tests run in (no other is needed to
// show how a locale's own form is written: "%x %X" is what such a locale fills in).

#include "cli/listing_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "cli/archive_listing.h"

namespace qob::test {
namespace {

TEST(ListingTime, OnlyTheCAndPosixLocalesHaveNoDateFormOfTheirOwn) {
  struct Case {
    const char* Name;
    bool Preference;
  };
  const Case cases[] = {
      {"C", false},          {"POSIX", false},     {"C.UTF-8", false}, {"C.utf8", false},    {"", false},
      {"de_DE.UTF-8", true}, {"en_US.utf8", true}, {"en_US", true},    {"fr_FR@euro", true},
  };
  for (const Case& c : cases) EXPECT_EQ(LocaleHasTimePreference(c.Name), c.Preference) << c.Name;
  // The tests run in the C locale: ISO whether asked for or not.
  EXPECT_STREQ(ListingTimeFormat(false), ISO_LISTING_TIME);
  EXPECT_STREQ(ListingTimeFormat(true), ISO_LISTING_TIME);
}

TEST(ListingTime, WritesTheLocalTimeInTheGivenForm) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 17;
  local.tm_hour = 14;
  local.tm_min = 3;
  local.tm_sec = 10;
  local.tm_isdst = -1;
  const std::int64_t seconds = std::mktime(&local);
  EXPECT_EQ(FormatListingTime(seconds, ISO_LISTING_TIME), "2026-12-17 14:03");
  // What the C locale makes of the locale form; another locale writes its own.
  EXPECT_EQ(FormatListingTime(seconds, LOCALE_LISTING_TIME), "12/17/26 14:03:10");
}

TEST(ListingComment, ShowsAShortOneLineCommentWholeAndCutsTheRest) {
  const std::string sixty(COMMENT_SHOWN, 'c');
  struct Case {
    std::string Comment;
    std::string Shown;
  };
  const Case cases[] = {
      {"Backup of the letters", "Backup of the letters"},
      {"One line\r\n", "One line"},
      {"First line\nsecond line\n", "First line..."},
      {sixty, sixty},
      {sixty + "d", sixty + "..."},
      // Cut after the sixtieth character, not inside a letter of two bytes.
      {std::string(COMMENT_SHOWN - 1, 'c') + "\xC3\xA9\xC3\xA9",
       std::string(COMMENT_SHOWN - 1, 'c') + "\xC3\xA9..."},
      {"\x1B[31mred", "\\x1B[31mred"},
  };
  for (const Case& c : cases) EXPECT_EQ(CommentSummary(c.Comment), c.Shown) << c.Comment;
}

}  // namespace
}  // namespace qob::test
