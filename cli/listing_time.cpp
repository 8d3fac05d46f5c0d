/*
 * Chooses the strftime format for listing times from the current LC_TIME locale name, and writes a
 * POSIX time in local time with a given format.
 */
#include "cli/listing_time.h"

#include <clocale>
#include <ctime>

namespace qob {

bool LocaleHasTimePreference(std::string_view lcTimeName) {
  // The code set after the dot is dropped, so "C.UTF-8" is compared as "C".
  const std::string_view base = lcTimeName.substr(0, lcTimeName.find('.'));
  return !base.empty() && base != "C" && base != "POSIX";
}

const char* ListingTimeFormat(bool iso) {
  const char* name = std::setlocale(LC_TIME, nullptr);
  return iso || !LocaleHasTimePreference(name ? name : "") ? ISO_LISTING_TIME : LOCALE_LISTING_TIME;
}

std::string FormatListingTime(std::int64_t seconds, const char* format) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[128];
  // If the time cannot be broken down, or strftime reports a zero-length result for the 128-byte
  // buffer, the result is an empty string.
  if (!localtime_r(&time, &local) || std::strftime(text, sizeof text, format, &local) == 0) return {};
  return text;
}

}  // namespace qob
