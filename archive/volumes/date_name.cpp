/*
 * Builds date-stamped file names by expanding a pattern of date letters against a local time and
 * inserting the result before the extension of a path's file-name part. DateText rewrites minute
 * letters, counts each letter's run, then emits digits or month names. ApplyDateToName finds the
 * insertion point, and its two-argument form takes the time from CurrentLocalTime.
 */
#include "archive/volumes/date_name.h"

#include <array>
#include <cstdio>
#include <ctime>

#include "archive/volumes/volume_name.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

constexpr std::string_view DATE_LETTERS = "YMDHNS";

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsMonthLetter(std::string_view pattern, std::size_t at) {
  return at < pattern.size() && Upper(pattern[at]) == 'M';
}

// At least four decimal digits with leading zeros.
std::string FourDigits(int value) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%04d", value);
  return text.data();
}

std::string MonthName(int month) {
  if (month < 1 || month > 12) return {};
  // The twelve month texts are taken as consecutive ids starting at January, and a month outside 1
  // to 12 gives empty text.
  return LoadText(TXT_MONTH_JANUARY + month - 1);
}

std::string DateText(std::string pattern, const LocalDateTime& when) {
  // After the hours, "m" can only mean minutes.
  if (std::size_t hour = pattern.find_first_of("Hh"); hour != std::string::npos) {
    for (std::size_t at = hour + 1; at < pattern.size(); ++at)
      if (Upper(pattern[at]) == 'M') pattern[at] = 'n';
  }

  const std::array<std::string, 6> numbers = {FourDigits(when.Year),   FourDigits(when.Month),
                                              FourDigits(when.Day),    FourDigits(when.Hour),
                                              FourDigits(when.Minute), FourDigits(when.Second)};
  std::array<int, 6> remaining{};
  for (char c : pattern)
    if (std::size_t letter = DATE_LETTERS.find(Upper(c)); letter != std::string_view::npos)
      ++remaining[letter];

  std::string text;
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    std::size_t letter = DATE_LETTERS.find(Upper(pattern[at]));
    if (letter == std::string_view::npos) {
      text += pattern[at];
      continue;
    }
    // Three month letters in a row become the month's name and count as three toward that letter's
    // remaining total.
    if (DATE_LETTERS[letter] == 'M' && IsMonthLetter(pattern, at + 1) && IsMonthLetter(pattern, at + 2)) {
      text += MonthName(when.Month);
      remaining[letter] -= 3;
      at += 2;
      continue;
    }
    // The index is 4 minus the letters of this kind still ahead. For 2024, "yy" gives indexes 2
    // and 3, so "24", while a fifth letter gives -1 and so a '0'.
    int digit = 4 - remaining[letter]--;
    text += digit >= 0 ? numbers[letter][static_cast<std::size_t>(digit)] : '0';
  }
  return text;
}

}  // namespace

LocalDateTime CurrentLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0, so both are shifted to calendar values.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string ApplyDateToName(std::string_view name, std::string_view pattern, const LocalDateTime& when) {
  std::string date = DateText(std::string(pattern.empty() ? DEFAULT_DATE_PATTERN : pattern), when);
  std::string_view fileName = FileNamePart(name);
  std::size_t dot = fileName.rfind('.');
  // The split is the dot's index within the whole path: for "dir/backup.qob" it is 4 + 6 = 10,
  // just before ".qob".
  std::size_t split = dot == std::string_view::npos ? name.size() : name.size() - fileName.size() + dot;
  return std::string(name.substr(0, split)) + date + std::string(name.substr(split));
}

std::string ApplyDateToName(std::string_view name, std::string_view pattern) {
  return ApplyDateToName(name, pattern, CurrentLocalTime());
}

}  // namespace qob
