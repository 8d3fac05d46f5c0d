// The version-15 decoder: LZ77 over the shared window with fixed code families and
// adaptive permutations instead of code tables. It shares the window, the input, the
// distance history, the last match, the flush and the suspension with the current
// decoder, and keeps its adaptive state in Unpack::Version15.

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/unpack/unpack.h"
#include "codec/unpack/unpack15_codes.h"
#include "codec/unpack/unpack_limits.h"

namespace qob {

using namespace stream;

namespace {

// The longest match: a long match's length of 255 plus 3, the bonus of a far distance
// and the 8 of a near one. It stays within the flush margin and the unmasked copy's.
constexpr std::uint32_t LONGEST_MATCH_15 = 255 + 3 + 1 + 8;
static_assert(LONGEST_MATCH_15 < FLUSH_MARGIN);
static_assert(UNMASKED_LIMIT + LONGEST_MATCH_15 <= WINDOW_SIZE);

// A step takes at most two flag bytes (10 bits each) and a long match (16 + 12 + 7
// bits), and peeks 16 bits beyond its last field: well within the bytes kept ahead.
static_assert((7 + 2 * 10 + 16 + 12 + 7 + 16) / 8 < MAIN_LOOP_AHEAD);

constexpr std::uint32_t LITERAL_MAX_COUNT = 0xA1;  // literal counts are coarsened sooner
constexpr std::uint32_t BYTE_MAX_COUNT = 0xFF;
constexpr std::uint32_t WEIGHT_LIMIT = 0xFF;
constexpr std::uint32_t WEIGHT_RESTART = 0x90;
constexpr std::uint32_t NEAR_BONUS_THRESHOLD = 0x2001;
constexpr std::uint32_t FAR_BONUS_THRESHOLD = 0x7F00;
constexpr std::uint32_t NEAR_DISTANCE = 256;  // long matches this near are 8 longer

enum ShortCode : std::uint32_t { REPEAT_LAST = 9, HISTORY_FIRST = 10, HISTORY_LAST = 13, FAR_MATCH = 14 };
constexpr std::uint32_t TOGGLE_VALUE = 255;  // a history code 10 with this number flips the toggle

}  // namespace

// Runs one file's decoding on an Unpack. Every step returns false when the stream names
// a place that no permutation has (the families can code 256): such data is damaged.
class Version15Decoder {
 public:
  explicit Version15Decoder(Unpack& unpack) : U(unpack), S(unpack.Version15) {}

  void Decode(bool solid) {
    if (U.Suspended) {
      if (U.FileEnded) return;
      U.WritePosition = U.FlushPosition;  // decoding goes on where the handed-out bytes end
    } else if (!Start(solid)) {
      return;
    }
    if (!RunMainLoop()) return;
    U.FileEnded = true;
    U.FlushWindow();
  }

 private:
  bool Start(bool solid) {
    U.Damaged = false;
    U.FileEnded = false;
    U.ResetState(solid);
    S.Start(solid);
    if (!U.Input.Start(*U.Io)) {
      U.EndAsDamaged();
      U.FileEnded = true;
      return false;
    }
    if (!solid) S.ResetTables();
    U.WritePosition = U.FlushPosition;
    --U.RemainingOutput;  // the loop runs while the count is not negative
    if (U.RemainingOutput >= 0) {
      if (!ReadFlagByte()) U.EndAsDamaged();
      S.FlagCount = 8;
    }
    return true;
  }

  bool RunMainLoop() {
    while (U.RemainingOutput >= 0) {
      if (!U.Input.Ensure(*U.Io, MAIN_LOOP_AHEAD) || U.Input.Overrun()) {
        U.EndAsDamaged();
        break;
      }
      if (((U.FlushPosition - U.WritePosition) & WINDOW_MASK) < FLUSH_MARGIN &&
          U.FlushPosition != U.WritePosition) {
        U.FlushWindow();
        if (U.Suspended) return false;
      }
      if (!Step()) {
        U.EndAsDamaged();
        break;
      }
    }
    return true;
  }

  // Flags say what comes next: 1 a long match or a literal, 01 the other of the two
  // (the weights decide which is which), 00 a short match. In literal-run mode only
  // literals come, without flags.
  bool Step() {
    if (S.LiteralRunMode) return DecodeLiteral();
    bool flag = false;
    if (!TakeFlag(flag)) return false;
    const bool matchesWeighMore = S.MatchWeight > S.LiteralWeight;
    if (flag) return matchesWeighMore ? DecodeLongMatch() : DecodeLiteral();
    if (!TakeFlag(flag)) return false;
    if (!flag) return DecodeShortMatch();
    return matchesWeighMore ? DecodeLiteral() : DecodeLongMatch();
  }

  bool TakeFlag(bool& flag) {
    if (--S.FlagCount < 0) {
      if (!ReadFlagByte()) return false;
      S.FlagCount = 7;
    }
    flag = (S.FlagBuffer & 0x80) != 0;
    S.FlagBuffer = (S.FlagBuffer << 1) & 0xFF;
    return true;
  }

  bool ReadFlagByte() {
    const std::uint32_t place = DecodeNum(PeekBits(), Version15Family::H2);
    if (place > 0xFF) return false;
    S.FlagBuffer = (S.Flags.Use(place, BYTE_MAX_COUNT) >> 8) & 0xFF;
    return true;
  }

  bool DecodeShortMatch() {
    S.LiteralRun = 0;
    std::uint32_t v = PeekBits();
    if (S.RepeatCount == 2) {
      SkipBits(1);
      if (v >= 0x8000) {
        Copy(U.LastLength, U.LastDistance);
        return true;
      }
      v = (v << 1) & 0xFFFF;
      S.RepeatCount = 0;
    }
    const Version15ShortCode code = LookUpShortCode(S.ShortLengthAverage > 36, S.Buffer60Toggle, v);
    SkipBits(code.Bits);
    const std::uint32_t k = code.Code;

    if (k == REPEAT_LAST) {
      ++S.RepeatCount;
      Copy(U.LastLength, U.LastDistance);
      return true;
    }
    S.RepeatCount = 0;
    if (k == FAR_MATCH) {
      const std::uint32_t length = DecodeNum(PeekBits(), Version15Family::L2) + 5;
      const std::uint32_t distance = (PeekBits() >> 1) | 0x8000;
      SkipBits(15);
      U.LastLength = length;
      U.LastDistance = distance;
      Copy(length, distance);
      return true;
    }

    std::uint32_t length = 0;
    std::uint32_t distance = 0;
    if (k >= HISTORY_FIRST) {
      distance = U.DistanceHistory[(U.HistoryCounter - (k - REPEAT_LAST)) & 3];
      const std::uint32_t number = DecodeNum(PeekBits(), Version15Family::L1);
      if (number == TOGGLE_VALUE && k == HISTORY_FIRST) {
        S.Buffer60Toggle ^= 1;
        return true;
      }
      length = number + 2 + (distance > NEAR_DISTANCE) + (distance >= S.BonusThreshold);
    } else {
      S.ShortLengthAverage += k;
      S.ShortLengthAverage -= S.ShortLengthAverage >> 4;
      const std::uint32_t place = DecodeNum(PeekBits(), Version15Family::H2);
      if (place > 0xFF) return false;
      distance = S.ShortDistances[place];
      if (place > 0) std::swap(S.ShortDistances[place], S.ShortDistances[place - 1]);
      distance += 1;
      length = k + 2;
    }
    CopyNewMatch(length, distance);
    return true;
  }

  bool DecodeLongMatch() {
    S.LiteralRun = 0;
    S.MatchWeight += 16;
    if (S.MatchWeight > WEIGHT_LIMIT) {
      S.MatchWeight = WEIGHT_RESTART;
      S.LiteralWeight >>= 1;
    }

    const std::uint32_t lengthAverage = S.LongLengthAverage;
    std::uint32_t length = 0;
    if (lengthAverage >= 122) {
      length = DecodeNum(PeekBits(), Version15Family::L2);
    } else if (lengthAverage >= 64) {
      length = DecodeNum(PeekBits(), Version15Family::L1);
    } else {
      // Short lengths are counted in zero bits before a one; longer ones follow eight
      // zero bits as a byte.
      const std::uint32_t v = PeekBits();
      if (v < 0x100) {
        length = v;
        SkipBits(16);
      } else {
        const auto zeros = static_cast<std::uint32_t>(std::countl_zero(static_cast<std::uint16_t>(v)));
        SkipBits(zeros + 1);
        length = zeros;
      }
    }
    S.LongLengthAverage += length;
    S.LongLengthAverage -= S.LongLengthAverage >> 5;

    const std::uint32_t b = S.LongDistanceAverage;
    const Version15Family family = b >= 0x2900  ? Version15Family::H2
                                   : b >= 0x700 ? Version15Family::H1
                                                : Version15Family::H0;
    const std::uint32_t place = DecodeNum(PeekBits(), family);
    if (place > 0xFF) return false;
    S.LongDistanceAverage += place;
    S.LongDistanceAverage -= S.LongDistanceAverage >> 8;

    const std::uint32_t high = S.LongDistances.Use(place, BYTE_MAX_COUNT) & 0xFF00;
    const std::uint32_t distance = ((high | (PeekBits() >> 8)) & 0xFFFF) >> 1;
    SkipBits(7);

    const std::uint32_t bonusAverage = S.BonusAverage;
    if (length != 1 && length != 4) {
      if (length == 0 && distance <= S.BonusThreshold) {
        ++S.BonusAverage;
        S.BonusAverage -= S.BonusAverage >> 8;
      } else if (S.BonusAverage > 0) {
        --S.BonusAverage;
      }
    }
    length += 3;
    if (distance >= S.BonusThreshold) ++length;
    if (distance <= NEAR_DISTANCE) length += 8;
    const bool far = bonusAverage > 0xB0 || (S.LiteralAverage >= 0x2A00 && lengthAverage < 0x40);
    S.BonusThreshold = far ? FAR_BONUS_THRESHOLD : NEAR_BONUS_THRESHOLD;

    CopyNewMatch(length, distance);
    return true;
  }

  bool DecodeLiteral() {
    const std::uint32_t v = PeekBits();
    const std::uint32_t a = S.LiteralAverage;
    const Version15Family family = a >= 0x7600   ? Version15Family::H4
                                   : a >= 0x5E00 ? Version15Family::H3
                                   : a >= 0x3600 ? Version15Family::H2
                                   : a >= 0x0E00 ? Version15Family::H1
                                                 : Version15Family::H0;
    std::uint32_t place = DecodeNum(v, family);

    if (S.LiteralRunMode) {
      // Place 0 escapes: a one bit ends the mode, a zero bit starts a short match of
      // length 3 or 4. The other places are one above the literal's.
      if (place == 0 && v > 0xFFF) place = 256;
      if (place == 0) {
        const std::uint32_t escape = PeekBits();
        SkipBits(1);
        if (escape & 0x8000) {
          S.LiteralRunMode = false;
          S.LiteralRun = 0;
          return true;
        }
        SkipBits(1);
        const std::uint32_t length = (escape & 0x4000) ? 4 : 3;
        std::uint32_t distance = DecodeNum(PeekBits(), Version15Family::H2) << 5;
        distance |= PeekBits() >> 11;
        SkipBits(5);
        Copy(length, distance);
        return true;
      }
      --place;
    } else {
      if (S.LiteralRun++ > 15 && S.FlagCount == 0) S.LiteralRunMode = true;
    }
    if (place > 0xFF) return false;

    S.LiteralAverage += place;
    S.LiteralAverage -= S.LiteralAverage >> 8;
    S.LiteralWeight += 16;
    if (S.LiteralWeight > WEIGHT_LIMIT) {
      S.LiteralWeight = WEIGHT_RESTART;
      S.MatchWeight >>= 1;
    }
    const std::uint32_t entry = S.Literals.Use(place, LITERAL_MAX_COUNT);
    U.Window[U.WritePosition] = static_cast<std::uint8_t>(entry >> 8);
    U.WritePosition = (U.WritePosition + 1) & WINDOW_MASK;
    --U.RemainingOutput;
    return true;
  }

  // A match that becomes the newest distance of the history and the last match.
  void CopyNewMatch(std::uint32_t length, std::uint32_t distance) {
    U.DistanceHistory[U.HistoryCounter & 3] = distance;
    ++U.HistoryCounter;
    U.LastLength = length;
    U.LastDistance = distance;
    Copy(length, distance);
  }

  void Copy(std::uint32_t length, std::uint32_t distance) {
    // A valid stream never matches past the file's end; a damaged one must not make the
    // output longer than the file.
    const std::int64_t wanted = U.RemainingOutput + 1;
    U.RemainingOutput -= length;
    std::uint32_t count = length <= wanted ? length : static_cast<std::uint32_t>(wanted);
    std::uint8_t* const window = U.Window;
    const std::uint32_t to = U.WritePosition;
    const std::uint32_t from = (to - distance) & WINDOW_MASK;
    if (to < UNMASKED_LIMIT && from < UNMASKED_LIMIT && distance >= 8 && distance <= to) {
      // Eight bytes at a time never read a byte this copy has yet to write.
      std::uint8_t* d = window + to;
      const std::uint8_t* s = window + from;
      U.WritePosition = to + count;
      for (; count >= 8; count -= 8, d += 8, s += 8) std::memcpy(d, s, 8);
      for (; count > 0; --count) *d++ = *s++;
      return;
    }
    std::uint32_t position = to;
    for (std::uint32_t i = 0; i < count; ++i) {
      window[position] = window[(position - distance) & WINDOW_MASK];
      position = (position + 1) & WINDOW_MASK;
    }
    U.WritePosition = position;
  }

  std::uint32_t PeekBits() const { return static_cast<std::uint32_t>(U.Input.Peek64() >> 48); }
  void SkipBits(std::uint32_t count) { U.Input.Skip(count); }

  std::uint32_t DecodeNum(std::uint32_t peek, Version15Family family) {
    const Version15Number number = LookUpNumber(family, peek);
    SkipBits(number.Bits);
    return number.Value;
  }

  Unpack& U;
  Version15State& S;
};

void Unpack::DecodeVersion15(bool solid) {
  Version15Decoder(*this).Decode(solid);
}

}  // namespace qob
