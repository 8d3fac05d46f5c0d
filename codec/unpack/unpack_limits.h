#pragma once
// The margins that keep every step of the decoder inside its window and input buffer.

#include <cstdint>

#include "codec/common/stream_format.h"

namespace qob {

// The longest match: the top length slot with all its extra bits, plus the largest base
// and distance bonus (long matches: 3 + 2, history matches: 2 + 3).
inline constexpr std::uint32_t LONGEST_MATCH =
    stream::LENGTH_BASE[27] + (1u << stream::LENGTH_BITS[27]) - 1 + 5;
static_assert(LONGEST_MATCH == 260);

// The window is flushed when fewer than this many bytes are free before the first
// unflushed byte, so no step can write over bytes that were not yet handed out.
inline constexpr std::uint32_t FLUSH_MARGIN = 270;
static_assert(LONGEST_MATCH < FLUSH_MARGIN);

// A copy whose source and destination both start below this cannot reach the window's
// end, so it needs no masking.
inline constexpr std::uint32_t UNMASKED_LIMIT = stream::WINDOW_SIZE - 300;
static_assert(UNMASKED_LIMIT + LONGEST_MATCH <= stream::WINDOW_SIZE);

// Bytes of input kept buffered ahead of each step: a main-loop symbol with its extra
// bits and distance takes at most 7 bytes, a table header 10, a code-length symbol 3.
inline constexpr int LONGEST_STEP_BITS = 15 + 5 + 15 + 16;
inline constexpr int LONGEST_STEP_BYTES = 7;  // whole bytes that many bits move on from any bit of a byte
static_assert((7 + LONGEST_STEP_BITS) / 8 <= LONGEST_STEP_BYTES);
inline constexpr int MAIN_LOOP_AHEAD = 30;
inline constexpr int TABLE_AHEAD = 25;
inline constexpr int CODE_LENGTH_AHEAD = 5;

}  // namespace qob
