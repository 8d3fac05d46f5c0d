#include "codec/unpack/unpack15_state.h"

namespace qob {

namespace {

constexpr std::uint32_t COUNT_BANDS = 8;  // use counts 7..0 after a rebalance
constexpr std::uint32_t BAND_SIZE = 256 / COUNT_BANDS;

}  // namespace

void Version15Permutation::Rebalance() {
  for (std::uint32_t place = 0; place < 256; ++place)
    Entries[place] = (Entries[place] & ~0xFFu) | (COUNT_BANDS - 1 - place / BAND_SIZE);
  Places.fill(0);
  for (std::uint32_t count = 0; count < COUNT_BANDS - 1; ++count)
    Places[count] = (COUNT_BANDS - 1 - count) * BAND_SIZE;
}

std::uint32_t Version15Permutation::Use(std::uint32_t place, std::uint32_t maxCount) {
  for (;;) {
    std::uint32_t entry = Entries[place];
    // Places[c] counts the entries used more than c times, and this entry is used c
    // times, so the place is at most its own: the mask never changes it.
    const std::uint32_t target = Places[entry & 0xFF]++ & 0xFF;
    ++entry;
    const std::uint32_t count = entry & 0xFF;
    if (count == 0 || count > maxCount) {
      // The counts are coarsened and the use counted again; the carry out of the count
      // byte is dropped with this copy of the entry.
      Rebalance();
      continue;
    }
    Entries[place] = Entries[target];
    Entries[target] = entry;
    return entry;
  }
}

Version15State::Version15State() {
  ResetTables();
  Start(false);
}

void Version15State::ResetTables() {
  for (std::uint32_t i = 0; i < 256; ++i) {
    Literals.Entries[i] = i << 8;
    LongDistances.Entries[i] = i << 8;
    Flags.Entries[i] = ((256 - i) & 0xFF) << 8;
    ShortDistances[i] = i;
  }
  Literals.Places.fill(0);
  LongDistances.Places.fill(0);
  Flags.Places.fill(0);
  LongDistances.Rebalance();
}

void Version15State::Start(bool solid) {
  FlagBuffer = 0;
  FlagCount = 0;
  LiteralRunMode = false;
  RepeatCount = 0;
  if (solid) return;
  LiteralAverage = 0x3500;
  LongDistanceAverage = 0;
  ShortLengthAverage = 0;
  LongLengthAverage = 0;
  BonusAverage = 0;
  Buffer60Toggle = 0;
  LiteralRun = 0;
  LiteralWeight = 0x80;
  MatchWeight = 0x80;
  BonusThreshold = 0x2001;
}

}  // namespace qob
