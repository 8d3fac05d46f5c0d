#pragma once
// The MS-DOS date and time of the archive headers, in local time: bits 0-4 seconds/2,
// 5-10 minutes, 11-15 hours, 16-20 day, 21-24 month, 25-31 years since 1980.

#include <cstdint>
#include <ctime>

namespace qob {

using DosTime = std::uint32_t;

// A POSIX time (UTC seconds) in the local DOS form; times before 1980 give 1980-01-01.
DosTime ToDosTime(std::time_t time);
// The POSIX time of a local DOS time.
std::time_t FromDosTime(DosTime time);

}  // namespace qob
