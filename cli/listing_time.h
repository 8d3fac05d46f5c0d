#pragma once
// The modification times of "qob l": as the user's locale writes dates and times, or as
// ISO 8601 ("2026-12-17 14:03") when asked for (-ti) and when the locale has no way of
// its own (the C and POSIX locales, whose "%x" is a US date with a two-digit year).

#include <cstdint>
#include <string>
#include <string_view>

namespace qob {

inline constexpr const char* ISO_LISTING_TIME = "%Y-%m-%d %H:%M";
inline constexpr const char* LOCALE_LISTING_TIME = "%x %X";

// Whether the locale named as setlocale(LC_TIME, nullptr) gives it has a date form of
// its own: every locale but C and POSIX (with or without a code set, "C.UTF-8").
bool LocaleHasTimePreference(std::string_view lcTimeName);

// The strftime format of the listing's times: ISO_LISTING_TIME when iso is asked for or
// the current LC_TIME locale has no preference, else LOCALE_LISTING_TIME.
const char* ListingTimeFormat(bool iso);

// The POSIX time in local time, written with the strftime format; empty for a time the
// system cannot break down.
std::string FormatListingTime(std::int64_t seconds, const char* format);

}  // namespace qob
