#pragma once
// Keeping the log file within its size limit by dropping its oldest lines.

#include <cstdint>

namespace qob {

// Room left below the limit after a cut, so that the file is not cut again at once.
inline constexpr std::int64_t LOG_CUT_ROOM = 10000;
// The block in which the cut looks for a line end, and in which the rest moves.
inline constexpr std::int64_t LOG_CUT_BLOCK = 8192;

// When the open file (read-write) is longer than limitBytes by e > 0 bytes, drops
// everything before the end of the line that holds byte e + LOG_CUT_ROOM (looking at most
// LOG_CUT_BLOCK bytes ahead for the line end) by moving the rest to the start. True when
// the file is within its limit or was cut without an error.
bool CutLogToLimit(int descriptor, std::int64_t limitBytes);

}  // namespace qob
