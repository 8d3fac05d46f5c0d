#pragma once
// Numbers the compressor's parts share.

#include <cstdint>

namespace qob::pack {

// Bytes after the window that mirror its first bytes: more than the farthest a match
// test reaches past a position (a look-ahead, a match and the follow-up search after it).
inline constexpr std::uint32_t WINDOW_MIRROR = 1024;

inline constexpr std::uint32_t HASH_SIZE = 0x40000;
inline constexpr std::uint32_t HASH_MASK = HASH_SIZE - 1;
inline constexpr std::uint32_t PAIR_TABLE_SIZE = 16384;

inline constexpr std::uint32_t MAX_MATCH = 257;
// Input is coded while more than this is read ahead, so that a match and the look-ahead
// after it always see read bytes.
inline constexpr std::uint32_t KEEP_AHEAD = 296;
// A mode switch is taken this far before its position, so that no match jumps past it.
inline constexpr std::uint32_t SWITCH_REACH = 272;
// Distances beyond the dictionary size less this might reach bytes that the reads ahead
// of the coder have overwritten.
inline constexpr std::uint32_t DISTANCE_MARGIN = 2352;

// Streams up to this long clear their hash entries one by one rather than all tables.
inline constexpr std::uint32_t SMALL_STREAM = 16384;

inline constexpr std::uint32_t FIRST_READ = 0x10000;
inline constexpr std::uint32_t READ_ALIGN = 2048;

}  // namespace qob::pack
