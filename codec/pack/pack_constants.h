#pragma once
// Numbers the compressor's parts share.

#include <array>
#include <cstdint>

namespace qob::pack {

// Bytes after the window that mirror its first bytes: more than the farthest a match
// test reaches past a position (a look-ahead, a match and the follow-up search after it).
inline constexpr std::uint32_t WINDOW_MIRROR = 1024;

inline constexpr std::uint32_t HASH_SIZE = 0x40000;
inline constexpr std::uint32_t HASH_MASK = HASH_SIZE - 1;
inline constexpr std::uint32_t PAIR_TABLE_SIZE = 16384;

// The fast finder's table: buckets of the latest positions per 4-byte hash, one bucket a
// cache line, 1 MB in all, so that a search costs one cache miss for its bucket where a
// chain costs one per link. An entry keeps a position (20 bits cover the largest
// window) and a tag of 12 more hash bits, so that only candidates whose four bytes very
// likely match are read from the window.
inline constexpr int FAST_BUCKET_BITS = 14;
inline constexpr std::uint32_t FAST_WAYS = 16;
inline constexpr std::uint32_t FAST_BUCKETS = 1u << FAST_BUCKET_BITS;
inline constexpr int FAST_POSITION_BITS = 20;
inline constexpr std::uint32_t FAST_POSITION_MASK = (1u << FAST_POSITION_BITS) - 1;
// Aligned to its cache line: a bucket that straddled two lines would cost two misses (a
// plain allocation of the table is aligned to 16 bytes only).
struct alignas(64) FastBucket {
  std::uint32_t Entries[FAST_WAYS];
};
static_assert(sizeof(FastBucket) == 64);

// What the fast finder does for methods 1..3.
struct FastMethod {
  std::uint32_t Links;        // bucket entries a search looks at (at most FAST_WAYS)
  std::uint32_t NiceLength;   // a match this long ends the search
  std::uint32_t LazyBelow;    // a shorter match is weighed against one at the next position
  std::uint32_t InsertBelow;  // the positions a shorter match covers are entered; a longer one's are skipped
  bool TryHistory;            // where no match is found, the history distances are tried
  bool SkipInLiterals;        // a long run without matches is searched at every few positions only
};

// Literals in a row after which the skipping search leaves out one more position per
// search for every further run of as many, up to MAX_SKIP.
inline constexpr std::uint32_t SKIP_RUN = 64;
inline constexpr std::uint32_t MAX_SKIP = 7;
inline constexpr std::array<FastMethod, 3> FAST_METHODS = {{
    {2, 16, 0, 0, false, true},
    {4, 32, 16, 16, true, false},
    {16, 128, 32, 32, true, false},
}};

inline constexpr std::uint32_t MAX_MATCH = 257;

// Distances at which a match needs one more byte to pay for its longer code.
inline constexpr std::uint32_t NEAR_2 = 256;      // length 2 only below
inline constexpr std::uint32_t NEAR_3 = 8192;     // length 3 only below
inline constexpr std::uint32_t NEAR_4 = 0x40000;  // length 4 only below

// Whether a history distance h may give a match of length j: short matches must be near
// to pay for themselves.
inline bool ShortEnoughFor(std::uint32_t j, std::uint32_t h) {
  return j > 1 && (j != 2 || h < NEAR_2) && (j != 3 || h < NEAR_3) && (j != 4 || h < NEAR_4);
}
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
