#pragma once
// The constants of the current compressed-stream format, shared by the decoder and the
// compressor so that the two can never disagree on them.

#include <array>
#include <cstdint>

namespace qob::stream {

inline constexpr std::uint32_t WINDOW_SIZE = 0x100000;  // the decoder's window, 1 MB
inline constexpr std::uint32_t WINDOW_MASK = WINDOW_SIZE - 1;

// Alphabet sizes of the code tables.
inline constexpr int MAIN_SYMBOLS = 298;      // literals, matches, control symbols
inline constexpr int DISTANCE_SYMBOLS = 48;   // distance slots of long matches
inline constexpr int REPEAT_SYMBOLS = 28;     // length slots of history matches
inline constexpr int AUDIO_SYMBOLS = 257;     // one table per audio channel
inline constexpr int BITLENGTH_SYMBOLS = 19;  // the code of the code lengths
inline constexpr int LZ_TABLE_SIZE = MAIN_SYMBOLS + DISTANCE_SYMBOLS + REPEAT_SYMBOLS;  // 374
inline constexpr int MAX_AUDIO_CHANNELS = 4;
inline constexpr int PREVIOUS_LENGTHS = MAX_AUDIO_CHANNELS * AUDIO_SYMBOLS;  // 1028
inline constexpr int MAX_CODE_LENGTH = 15;

// Symbols of the main alphabet.
inline constexpr int SYM_REPEAT_LAST = 256;     // the last match again
inline constexpr int SYM_HISTORY_FIRST = 257;   // 257..260: one of the four last distances
inline constexpr int SYM_SHORT_FIRST = 261;     // 261..268: length 2, short distance
inline constexpr int SYM_NEW_TABLES = 269;      // code tables follow
inline constexpr int SYM_LONG_FIRST = 270;      // 270..297: length slot, then a distance slot
inline constexpr int SYM_AUDIO_NEW_TABLES = 256;  // in an audio table

// Length slots (long matches and history matches).
inline constexpr std::array<std::uint8_t, 28> LENGTH_BASE = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12,  14,  16,  20,
    24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224};
inline constexpr std::array<std::uint8_t, 28> LENGTH_BITS = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5};

// Distance slots: 0..3 exact; pairs 2k+2, 2k+3 (k = 1..16) with k extra bits and bases
// 2^(k+1) and 3*2^k; 36..47 with 16 extra bits and bases 262144 + (slot-36)*65536.
constexpr std::array<std::uint32_t, 48> MakeDistanceBase() {
  std::array<std::uint32_t, 48> base{0, 1, 2, 3};
  for (int k = 1; k <= 16; ++k) {
    base[2 * k + 2] = 1u << (k + 1);
    base[2 * k + 3] = 3u << k;
  }
  for (int slot = 36; slot < 48; ++slot) base[slot] = 262144u + static_cast<std::uint32_t>(slot - 36) * 65536u;
  return base;
}
constexpr std::array<std::uint8_t, 48> MakeDistanceBits() {
  std::array<std::uint8_t, 48> bits{};
  for (int k = 1; k <= 16; ++k) bits[2 * k + 2] = bits[2 * k + 3] = static_cast<std::uint8_t>(k);
  for (int slot = 36; slot < 48; ++slot) bits[slot] = 16;
  return bits;
}
inline constexpr std::array<std::uint32_t, 48> DISTANCE_BASE = MakeDistanceBase();
inline constexpr std::array<std::uint8_t, 48> DISTANCE_BITS = MakeDistanceBits();
static_assert(DISTANCE_BASE[35] == 196608 && DISTANCE_BASE[36] == 262144 && DISTANCE_BASE[47] == 983040,
              "distance slots must cover the whole 1 MB window");

// Short matches of length 2 (symbols 261..268).
inline constexpr std::array<std::uint8_t, 8> SHORT_BASE = {0, 4, 8, 16, 32, 64, 128, 192};
inline constexpr std::array<std::uint8_t, 8> SHORT_BITS = {2, 2, 3, 4, 5, 6, 6, 6};

// Matches this far or farther are one byte longer than coded (long and history matches),
// so that short lengths are spent on near distances.
inline constexpr std::uint32_t LONGER_FROM_1 = 0x2000;
inline constexpr std::uint32_t LONGER_FROM_2 = 0x40000;
inline constexpr std::uint32_t HISTORY_LONGER_FROM = 0x101;  // history matches only

}  // namespace qob::stream
