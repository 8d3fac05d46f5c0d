#include "core/file/dos_time.h"

namespace qob {

namespace {

// The DOS form counts years from 1980 in seven bits, so it ends with 2107.
constexpr int DOS_FIRST_YEAR = 1980;
constexpr int DOS_LAST_YEAR = DOS_FIRST_YEAR + 127;
constexpr DosTime DOS_FIRST_TIME = (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
constexpr DosTime DOS_LAST_TIME =
    (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;  // 2107-12-31 23:59:58

}  // namespace

DosTime ToDosTime(std::time_t time) {
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return DOS_FIRST_TIME;
  int year = local.tm_year + 1900;
  if (year < DOS_FIRST_YEAR) return DOS_FIRST_TIME;
  if (year > DOS_LAST_YEAR) return DOS_LAST_TIME;
  // A leap second (tm_sec 60) still fits the five bits of seconds/2.
  return (static_cast<DosTime>(year - DOS_FIRST_YEAR) << 25) |
         (static_cast<DosTime>(local.tm_mon + 1) << 21) | (static_cast<DosTime>(local.tm_mday) << 16) |
         (static_cast<DosTime>(local.tm_hour) << 11) | (static_cast<DosTime>(local.tm_min) << 5) |
         static_cast<DosTime>(local.tm_sec / 2);
}

std::time_t FromDosTime(DosTime time) {
  std::tm local{};
  local.tm_sec = static_cast<int>(time & 0x1f) * 2;
  local.tm_min = static_cast<int>((time >> 5) & 0x3f);
  local.tm_hour = static_cast<int>((time >> 11) & 0x1f);
  local.tm_mday = static_cast<int>((time >> 16) & 0x1f);
  local.tm_mon = static_cast<int>((time >> 21) & 0x0f) - 1;
  local.tm_year = static_cast<int>(time >> 25) + DOS_FIRST_YEAR - 1900;
  // Archives may hold any bits here (day 0, month 13, hour 31); mktime carries such
  // fields over into the next unit instead of failing, which is all a damaged time needs.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

}  // namespace qob
