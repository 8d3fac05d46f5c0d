#pragma once
// The adaptive state of the version-15 decoder. Its codes are not carried in the stream:
// fixed code families are chosen by running averages, and literals, long-distance high
// bytes and flag bytes are coded by their place in permutations that move often-used
// values to the front. A solid file continues this state; every file clears the flag
// state, the literal-run mode and the repeat count.

#include <array>
#include <cstdint>

namespace qob {

// A permutation of 256 values kept in order of use. Each entry holds a value in its
// high byte and a use count in its low byte; Places[c] is the number of entries used
// more than c times, which is where an entry used c times moves when it is used again.
// The update keeps that true for any input, so a place is always below 256.
struct Version15Permutation {
  std::array<std::uint32_t, 256> Entries{};
  std::array<std::uint32_t, 256> Places{};

  // Use counts by place: 0..31 get 7, 32..63 get 6, ..., 224..255 get 0.
  void Rebalance();
  // Counts one more use of the entry at place (below 256) and moves it to the front of
  // its count group. When the count would pass maxCount or overflow its byte, the
  // counts are rebalanced first. Returns the entry with its new count: the value is
  // its high byte.
  std::uint32_t Use(std::uint32_t place, std::uint32_t maxCount);
};

struct Version15State {
  Version15State();

  // The tables of a non-solid start.
  void ResetTables();
  // Everything a file starts with; a solid file keeps its averages and tables.
  void Start(bool solid);

  Version15Permutation Literals;
  Version15Permutation LongDistances;               // high bytes of long-match distances
  Version15Permutation Flags;                       // flag bytes
  std::array<std::uint32_t, 256> ShortDistances{};  // moved one place forward on each use

  std::uint32_t FlagBuffer = 0;           // the current flag byte, consumed from bit 7
  int FlagCount = 0;                      // flags left in it
  std::uint32_t LiteralAverage = 0;       // chooses the literal code family
  std::uint32_t LongDistanceAverage = 0;  // chooses the long-distance code family
  std::uint32_t ShortLengthAverage = 0;   // chooses the short-match table set
  std::uint32_t LongLengthAverage = 0;    // chooses the long-length code
  std::uint32_t BonusAverage = 0;         // drives the distance bonus threshold
  std::uint32_t Buffer60Toggle = 0;       // 0 or 1: lengthens one short-match code
  std::uint32_t LiteralRun = 0;           // literals since the last match
  bool LiteralRunMode = false;
  std::uint32_t RepeatCount = 0;  // short matches that repeated the last one
  std::uint32_t LiteralWeight = 0;
  std::uint32_t MatchWeight = 0;
  std::uint32_t BonusThreshold = 0;  // long matches this far or farther are one longer
};

}  // namespace qob
