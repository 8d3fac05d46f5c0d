#pragma once
// Archive names made from the current date: "backup.qob" with the pattern "yyyymmdd"
// becomes "backup20240105.qob".

#include <string>
#include <string_view>

namespace qob {

// A moment in local time, as the name pattern sees it.
struct LocalDateTime {
  int Year = 1980;
  int Month = 1;  // 1 to 12
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
};

// The pattern used when the command gives none.
inline constexpr std::string_view DEFAULT_DATE_PATTERN = "yyyymmddhhnnss";

// Now, in local time.
LocalDateTime CurrentLocalTime();

// `name` with the date text of `pattern` (DEFAULT_DATE_PATTERN when empty) put before
// the extension of its file-name part (at the end when it has none). Pattern letters,
// without case: Y year, M month, D day, H hour, N minute, S second; an M or m after the
// first H or h means minutes, so "hhmm" is hours and minutes. A run of letters takes the
// last digits of its four-digit number ("yy" gives "24" for 2024, a fifth letter gives
// "0"); three month letters in a row give the month's short name ("Jan"). Every other
// character is copied.
std::string ApplyDateToName(std::string_view name, std::string_view pattern, const LocalDateTime& when);

// The same at the current local time.
std::string ApplyDateToName(std::string_view name, std::string_view pattern);

}  // namespace qob
