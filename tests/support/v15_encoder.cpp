/*
 * Encodes data into a stream whose coding adapts as it goes. Permutations move used literals,
 * long-distance high bytes and flag bytes forward. Running averages pick number families and
 * short-code sets, and there is a four-distance history and a literal-run mode. Encode walks the
 * data, picks one command per step and calls a Put method, which appends bit pieces to Pieces and
 * the covered bytes to Output. Flag bytes are reserved as empty pieces and filled once their eight
 * flags are known, so FinishFile must follow the last command. StartFile(true) keeps all state and
 * Output for a solid follow-on file.
 */
#include "tests/support/v15_encoder.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace qob::test {

namespace {

// These index Families() and the rows of NumberCodes.
enum Family { L1, L2, H0, H1, H2, H3, H4, FAMILY_COUNT };

// The number families: start bit count, limits of the top 16 bits (each passed adds a
// bit), bases by final bit count.
struct FamilyTable {
  int Start;
  std::vector<std::uint32_t> Limits;
  // Indexed by final bit count, which stays at most 12 because w never exceeds 0xFFF0 and so never
  // reaches a last limit of 0xFFFF.
  std::array<std::uint32_t, 13> Bases;
};

const std::array<FamilyTable, FAMILY_COUNT>& Families() {
  static const std::array<FamilyTable, FAMILY_COUNT> families = {{
      {2,
       {0x8000, 0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF200, 0xFFFF},
       {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32}},
      {3,
       {0xA000, 0xC000, 0xD000, 0xE000, 0xEA00, 0xEE00, 0xF000, 0xF200, 0xF240, 0xFFFF},
       {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36}},
      {4,
       {0x8000, 0xC000, 0xE000, 0xF200, 0xF200, 0xF200, 0xF200, 0xF200, 0xFFFF},
       {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33}},
      {5,
       {0x2000, 0xC000, 0xE000, 0xF000, 0xF200, 0xF200, 0xF7E0, 0xFFFF},
       {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127}},
      {5,
       {0x1000, 0x2400, 0x8000, 0xC000, 0xFA00, 0xFFFF, 0xFFFF, 0xFFFF},
       {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0}},
      {6,
       {0x0800, 0x2400, 0xEE00, 0xFE80, 0xFFFF, 0xFFFF, 0xFFFF},
       {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0}},
      {8, {0xFF00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0}},
  }};
  return families;
}

struct NumberCode {
  std::uint32_t Code = 0;
  int Bits = 0;  // 0: the family cannot code the number
};

// The code of every number 0..256 in every family, found by reading all 4096 possible
// top-12-bit values the way the decoder reads them.
const std::array<std::array<NumberCode, 257>, FAMILY_COUNT>& NumberCodes() {
  static const auto codes = [] {
    std::array<std::array<NumberCode, 257>, FAMILY_COUNT> all{};
    for (int family = 0; family < FAMILY_COUNT; ++family) {
      const FamilyTable& table = Families()[family];
      // Each top value is read as a 16-bit window w with zero low bits. bits starts at Start and
      // grows by one for each limit w reaches, and the value is w's offset past the last limit
      // reached, cut to bits bits, plus Bases[bits].
      for (std::uint32_t top = 0; top < 4096; ++top) {
        const std::uint32_t w = top << 4;
        int bits = table.Start;
        std::uint32_t previous = 0;
        for (std::uint32_t limit : table.Limits) {
          if (w < limit) break;
          previous = limit;
          ++bits;
        }
        // In L1, top 0x400 (w 0x4000) stays at 2 bits and reads 1, giving code 01. Top 0x800 (w
        // 0x8000) passes 0x8000 and reads Bases[3] = 2, giving code 100.
        const std::uint32_t value = ((w - previous) >> (16 - bits)) + table.Bases[bits];
        // The lowest top value that gives a number supplies its code. Numbers that no window reads
        // keep Bits 0.
        if (value <= 256 && all[family][value].Bits == 0) all[family][value] = {w >> (16 - bits), bits};
      }
    }
    return all;
  }();
  return codes;
}

// Short-match codes: length (0: the toggle's 3 or 4) and the pattern of its top bits.
constexpr std::array<std::array<int, 15>, 2> SHORT_LENGTHS = {
    {{1, 0, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4}, {2, 3, 3, 0, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4}}};
constexpr std::array<std::array<std::uint32_t, 15>, 2> SHORT_PATTERNS = {
    {{0x00, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0},
     {0x00, 0x40, 0x60, 0xA0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFC, 0xC0, 0x80, 0x90, 0x98, 0x9C, 0xB0}}};

// Takes the top length bits of the pattern. A length of 0 in the table means 3 bits with the
// toggle off and 4 with it on, so set 0, code 1 gives 101 or 1010.
NumberCode ShortCodeOf(bool secondSet, std::uint32_t toggle, std::uint32_t code) {
  const int set = secondSet ? 1 : 0;
  int length = SHORT_LENGTHS[set][code];
  if (length == 0) length = static_cast<int>(toggle) + 3;
  return {SHORT_PATTERNS[set][code] >> (8 - length), length};
}

std::string AsBitText(NumberCode code) {
  std::string text;
  for (int bit = code.Bits - 1; bit >= 0; --bit) text.push_back((code.Code >> bit & 1) != 0 ? '1' : '0');
  return text;
}

// Short codes 0..8 are match lengths 2..10, 9 repeats the last match, 10..13 are history ages
// 0..3, and 14 is a far match.
constexpr std::uint32_t CODE_REPEAT = 9;
constexpr std::uint32_t CODE_HISTORY = 10;
constexpr std::uint32_t CODE_FAR = 14;

void Require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

std::uint32_t Hash3(const std::uint8_t* p) {
  // The top 16 bits of the wrapped 32-bit product index the 65536 heads in Encode.
  return ((static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]) * 2654435761u) >> 16;
}

}  // namespace

// Entries hold value<<8 plus a use count in the low byte, and PlaceOf is the inverse map. Set
// leaves the count at 0.
void Version15Encoder::Permutation::Set(std::uint32_t place, std::uint32_t value) {
  Entries[place] = value << 8;
  PlaceOf[value] = place;
}

// Counts are given by bands of 32 places: places 0..31 get 7 and 224..255 get 0. Places[c] =
// (7-c)*32 is the first place of count c's band, so place 40 gets count 6 and Places[6] is 32.
void Version15Encoder::Permutation::Rebalance() {
  for (std::uint32_t place = 0; place < 256; ++place)
    Entries[place] = (Entries[place] & 0xFF00) | (7 - place / 32);
  Places.fill(0);
  for (std::uint32_t count = 0; count < 7; ++count) Places[count] = (7 - count) * 32;
}

// Swaps the used entry with the one at Places[c] for its count c, advances that place, and raises
// the count to c+1.
void Version15Encoder::Permutation::Use(std::uint32_t place, std::uint32_t maxCount) {
  for (;;) {
    std::uint32_t entry = Entries[place];
    const std::uint32_t target = Places[entry & 0xFF]++;
    ++entry;
    // A count of 0xFF carries into the value byte and leaves the low byte 0. In that case, or past
    // maxCount, the local copy is dropped, counts are rebalanced and the entry is read again.
    if ((entry & 0xFF) == 0 || (entry & 0xFF) > maxCount) {
      Rebalance();
      continue;
    }
    // Both moved values get their new places in PlaceOf, so PlaceOf stays the inverse of Entries.
    Entries[place] = Entries[target];
    PlaceOf[(Entries[place] >> 8) & 0xFF] = place;
    Entries[target] = entry;
    PlaceOf[(entry >> 8) & 0xFF] = target;
    return;
  }
}

Version15Encoder::Version15Encoder() {
  StartFile(false);
}

void Version15Encoder::StartFile(bool solid) {
  // A non-solid start resets everything: identity permutations (Flags place i holds (256-i)&0xFF,
  // so place 1 holds 255), cleared counts, long-distance counts in their bands, starting averages
  // and weights, an empty history and an empty Output.
  if (!solid) {
    for (std::uint32_t i = 0; i < 256; ++i) {
      Literals.Set(i, i);
      LongDistances.Set(i, i);
      Flags.Set(i, (256 - i) & 0xFF);
      ShortDistances[i] = i;
    }
    Literals.Places.fill(0);
    LongDistances.Places.fill(0);
    Flags.Places.fill(0);
    LongDistances.Rebalance();
    LiteralAverage = 0x3500;
    LongDistanceAverage = ShortLengthAverage = LongLengthAverage = BonusAverage = 0;
    Buffer60 = 0;
    LiteralRun = 0;
    LiteralWeight = MatchWeight = 0x80;
    BonusThreshold = 0x2001;
    History = {};
    HistoryCounter = LastLength = LastDistance = 0;
    Output.clear();
  }
  // Run mode, the repeat count and the pending pieces start fresh for every file, solid or not.
  RunMode = false;
  RepeatCount = 0;
  EndsSilently = false;
  if (GroupOpen) --Count.FlagBytes;  // a file started and left without output
  Pieces.clear();
  GroupOpen = false;
  // Marks where this file's bytes begin in Output, so FinishFile can detect an empty file.
  FileOutputStart = Output.size();
  OpenFlagGroup();
  // The group just opened takes the first eight flags, and TakeFlag opens the next one when the
  // count drops below zero.
  FlagCount = 8;
}

std::vector<std::uint8_t> Version15Encoder::FinishFile() {
  if (Output.size() == FileOutputStart) {
    // The decoder reads nothing for an empty file, not even the first flag byte.
    Pieces.clear();
    GroupOpen = false;
    // Takes back the count of the flag group StartFile opened, since no byte is written for it.
    --Count.FlagBytes;
    return {};
  }
  // The decoder stops once the file's bytes are out: a command after the last byte
  // would never be read, and its state change would be missing from the next file.
  Require(!EndsSilently, "a file must not end with a command that writes nothing");
  // Fills the last group's reserved piece; flags that were never taken count as 0 bits.
  CloseFlagGroup();
  std::vector<std::uint8_t> bytes;
  std::uint64_t accumulator = 0;
  int pending = 0;
  // Packs the pieces most significant bit first through a 64-bit accumulator: pieces 1, 101 and
  // 1111 give 0xDF. A final partial byte is padded with zero bits.
  for (const Piece& piece : Pieces) {
    accumulator = accumulator << piece.Bits | (piece.Value & ((1ull << piece.Bits) - 1));
    pending += piece.Bits;
    while (pending >= 8) {
      pending -= 8;
      bytes.push_back(static_cast<std::uint8_t>(accumulator >> pending));
    }
  }
  if (pending > 0) bytes.push_back(static_cast<std::uint8_t>(accumulator << (8 - pending)));
  Pieces.clear();
  return bytes;
}

void Version15Encoder::PutBits(std::uint32_t value, int bits) {
  if (bits > 0) Pieces.push_back({value, bits, false});
}

void Version15Encoder::PutNumber(int family, std::uint32_t value) {
  Require(value <= 256, "a number above 256");
  const NumberCode& code = NumberCodes()[family][value];
  Require(code.Bits > 0, "a number the family cannot code");
  PutBits(code.Code, code.Bits);
}

void Version15Encoder::PutShortCode(std::uint32_t code) {
  // Code 14 is accepted only while Buffer60 is on, so PutFarMatch needs a PutToggle first.
  Require(code != CODE_FAR || Buffer60 == 1, "code 14 needs the buffer-60 toggle");
  // The set follows ShortLengthAverage and the 3-or-4-bit codes follow Buffer60, both as they
  // stand before this command updates them.
  const NumberCode bits = ShortCodeOf(ShortLengthAverage > 36, Buffer60, code);
  PutBits(bits.Code, bits.Bits);
}

void Version15Encoder::OpenFlagGroup() {
  // Closing first makes Flags update in group order.
  CloseFlagGroup();
  // The flag byte's code depends on flags not yet taken, so an empty piece holds its place ahead
  // of the commands it describes.
  OpenFlagPiece = Pieces.size();
  Pieces.push_back({0, 0, true});
  GroupFlags.clear();
  GroupOpen = true;
  ++Count.FlagBytes;
}

void Version15Encoder::CloseFlagGroup() {
  if (!GroupOpen) return;
  std::uint32_t byte = 0;
  // Flags fill the byte from the top bit: true, false, true gives 0xA0.
  for (std::size_t i = 0; i < 8; ++i) byte = byte << 1 | (i < GroupFlags.size() && GroupFlags[i] ? 1 : 0);
  // The byte is coded as its place in Flags with family H2, then Flags moves it forward for later
  // groups.
  const std::uint32_t place = Flags.PlaceOf[byte];
  const NumberCode& code = NumberCodes()[H2][place];
  Pieces[OpenFlagPiece] = {code.Code, code.Bits, true};
  Flags.Use(place, 0xFF);
  GroupOpen = false;
}

void Version15Encoder::TakeFlag(bool flag) {
  if (--FlagCount < 0) {
    OpenFlagGroup();
    FlagCount = 7;
  }
  GroupFlags.push_back(flag);
}

void Version15Encoder::LiteralFlags() {
  // The flag patterns swap with the weights: while matches weigh more, a literal is 01 and a long
  // match is 1, and otherwise the reverse.
  if (MatchWeight > LiteralWeight) {
    TakeFlag(false);
    TakeFlag(true);
  } else {
    TakeFlag(true);
  }
}

void Version15Encoder::LongMatchFlags() {
  if (MatchWeight > LiteralWeight) {
    TakeFlag(true);
  } else {
    TakeFlag(false);
    TakeFlag(true);
  }
}

// Flags 00 mark a short command. After two repeat codes in a row, a single bit comes first, 0 here
// and 1 in PutRepeatLast, to choose between this command and another repeat.
void Version15Encoder::StartShortCommand() {
  LeaveRunMode();
  TakeFlag(false);
  TakeFlag(false);
  LiteralRun = 0;
  if (RepeatCount == 2) {
    PutBits(0, 1);
    RepeatCount = 0;
  }
}

void Version15Encoder::LeaveRunMode() {
  if (RunMode) EndLiteralRun();
}

std::uint32_t Version15Encoder::LiteralFamily() const {
  // LiteralAverage starts at 0x3500, so a fresh file codes literals with H1.
  if (LiteralAverage >= 0x7600) return H4;
  if (LiteralAverage >= 0x5E00) return H3;
  if (LiteralAverage >= 0x3600) return H2;
  if (LiteralAverage >= 0x0E00) return H1;
  return H0;
}

void Version15Encoder::PutLiteral(std::uint8_t byte) {
  // Literals are coded by their place in the Literals permutation, not by their value.
  const std::uint32_t place = Literals.PlaceOf[byte];
  if (RunMode) {
    // In run mode place+1 is sent, which keeps number 0 for the run-match and run-end escapes.
    PutNumber(static_cast<int>(LiteralFamily()), place + 1);
    ++Count.RunLiterals;
  } else {
    LiteralFlags();
    PutNumber(static_cast<int>(LiteralFamily()), place);
    // Run mode starts from the 17th literal in a row, at the first such literal that takes its
    // group's eighth flag.
    if (LiteralRun++ > 15 && FlagCount == 0) RunMode = true;
    ++Count.Literals;
  }
  // A running average of places: it adds the place and loses 1/256 of itself with each literal.
  LiteralAverage += place;
  LiteralAverage -= LiteralAverage >> 8;
  LiteralWeight += 16;
  if (LiteralWeight > 0xFF) {
    // When the literal weight passes 0xFF, it falls back to 0x90 and the match weight is halved.
    LiteralWeight = 0x90;
    MatchWeight >>= 1;
  }
  // Literal counts are rebalanced past 0xA1.
  Literals.Use(place, 0xA1);
  Output.push_back(byte);
  EndsSilently = false;
}

void Version15Encoder::PutShortMatch(std::uint32_t length, std::uint32_t distance) {
  Require(length >= 2 && length <= 10 && distance >= 1 && distance <= 256, "short match out of range");
  StartShortCommand();
  const std::uint32_t k = length - 2;
  PutShortCode(k);
  RepeatCount = 0;
  // The short length average decays by 1/16 per short match and selects the second code set once
  // it is above 36.
  ShortLengthAverage += k;
  ShortLengthAverage -= ShortLengthAverage >> 4;
  // ShortDistances holds each value 0..255 once, so distance-1 is always found; each use swaps it
  // one place forward.
  const auto place = static_cast<std::uint32_t>(
      std::find(ShortDistances.begin(), ShortDistances.end(), distance - 1) - ShortDistances.begin());
  PutNumber(H2, place);
  if (place > 0) std::swap(ShortDistances[place], ShortDistances[place - 1]);
  NoteNewMatch(length, distance);
  Copy(length, distance);
  ++Count.ShortMatches;
}

void Version15Encoder::PutRepeatLast() {
  LeaveRunMode();
  TakeFlag(false);
  TakeFlag(false);
  LiteralRun = 0;
  if (RepeatCount == 2) {
    PutBits(1, 1);
    ++Count.RepeatBits;
  } else {
    PutShortCode(CODE_REPEAT);
    ++RepeatCount;
    ++Count.RepeatLast;
  }
  // A repeat adds nothing to the history; it copies LastLength bytes from LastDistance again.
  Copy(LastLength, LastDistance);
}

void Version15Encoder::PutHistoryMatch(int age, std::uint32_t length) {
  Require(age >= 0 && age <= 3, "history age out of range");
  const std::uint32_t distance = HistoryAt(age);
  // The bonus adds 1 past 256 and 1 more at or above BonusThreshold, and it is taken off the
  // length before coding.
  const std::uint32_t bonus = (distance > 256 ? 1 : 0) + (distance >= BonusThreshold ? 1 : 0);
  // Age 0 stops at 254 because code 10 followed by 255 is the toggle that PutToggle writes.
  Require(length >= 2 + bonus && length - 2 - bonus <= (age == 0 ? 254u : 255u),
          "history length out of range");
  StartShortCommand();
  PutShortCode(CODE_HISTORY + static_cast<std::uint32_t>(age));
  RepeatCount = 0;
  PutNumber(L1, length - 2 - bonus);
  NoteNewMatch(length, distance);
  Copy(length, distance);
  ++Count.HistoryMatches;
}

void Version15Encoder::PutToggle() {
  StartShortCommand();
  PutShortCode(CODE_HISTORY);
  RepeatCount = 0;
  PutNumber(L1, 255);
  // The toggle outputs nothing, so a file may not end on it.
  Buffer60 ^= 1;
  EndsSilently = true;
  ++Count.Toggles;
}

void Version15Encoder::PutFarMatch(std::uint32_t length, std::uint32_t distance) {
  Require(length >= 5 && length <= 260 && distance >= 0x8000 && distance <= 0xFFFF, "far match out of range");
  StartShortCommand();
  PutShortCode(CODE_FAR);
  RepeatCount = 0;
  PutNumber(L2, length - 5);
  // Every distance in 0x8000..0xFFFF has its top bit set, so only the low 15 bits are written.
  PutBits(distance & 0x7FFF, 15);
  // A far match becomes the last match for repeats but does not enter the history.
  LastLength = length;
  LastDistance = distance;
  Copy(length, distance);
  ++Count.FarMatches;
}

std::uint32_t Version15Encoder::ShortestLongMatch(std::uint32_t distance) const {
  // Distances up to 256 need 8 more bytes, and those at or above BonusThreshold need one more:
  // distance 100 needs 11, and 0x3000 with the threshold at 0x2001 needs 4.
  return 3 + (distance >= BonusThreshold ? 1 : 0) + (distance <= 256 ? 8 : 0);
}

void Version15Encoder::PutLongMatch(std::uint32_t length, std::uint32_t distance) {
  Require(distance >= 1 && distance <= 0x7FFF, "long match distance out of range");
  const std::uint32_t shortest = ShortestLongMatch(distance);
  Require(length >= shortest && length - shortest <= 255, "long match length out of range");
  LeaveRunMode();
  LongMatchFlags();
  LiteralRun = 0;
  MatchWeight += 16;
  if (MatchWeight > 0xFF) {
    MatchWeight = 0x90;
    LiteralWeight >>= 1;
  }

  const std::uint32_t raw = length - shortest;
  const std::uint32_t lengthAverage = LongLengthAverage;
  // raw is coded by the average before this match: L2 from 122, L1 from 64, and below that raw
  // zero bits and a one when raw is under 8, else 16 plain bits.
  if (lengthAverage >= 122)
    PutNumber(L2, raw);
  else if (lengthAverage >= 64)
    PutNumber(L1, raw);
  else if (raw < 8)
    PutBits(1, static_cast<int>(raw) + 1);  // raw zero bits, then a one
  else
    PutBits(raw, 16);
  LongLengthAverage += raw;
  LongLengthAverage -= LongLengthAverage >> 5;

  // The high byte (distance>>7) goes by its place in LongDistances, in a family chosen by the
  // average, and the low 7 bits go plain: 0x1234 splits into 0x24 and 0x34.
  const int family = LongDistanceAverage >= 0x2900 ? H2 : LongDistanceAverage >= 0x700 ? H1 : H0;
  const std::uint32_t place = LongDistances.PlaceOf[distance >> 7];
  PutNumber(family, place);
  LongDistanceAverage += place;
  LongDistanceAverage -= LongDistanceAverage >> 8;
  LongDistances.Use(place, 0xFF);
  PutBits(distance & 0x7F, 7);

  // The old bonus and length averages set the new threshold, which first applies to the next
  // command. Raw lengths 1 and 4 leave the bonus average alone.
  const std::uint32_t bonusAverage = BonusAverage;
  if (raw != 1 && raw != 4) {
    if (raw == 0 && distance <= BonusThreshold) {
      ++BonusAverage;
      BonusAverage -= BonusAverage >> 8;
    } else if (BonusAverage > 0) {
      --BonusAverage;
    }
  }
  BonusThreshold =
      (bonusAverage > 0xB0 || (LiteralAverage >= 0x2A00 && lengthAverage < 0x40)) ? 0x7F00 : 0x2001;
  NoteNewMatch(length, distance);
  Copy(length, distance);
  ++Count.LongMatches;
  if (distance <= 256) ++Count.NearLongMatches;
}

void Version15Encoder::PutRunMatch(std::uint32_t length, std::uint32_t distance) {
  Require(RunMode, "a run match outside literal-run mode");
  // The high part of the distance goes through H2, which codes at most 256, so the distance
  // reaches at most 256*32+31.
  Require((length == 3 || length == 4) && distance >= 1 && (distance >> 5) <= 256, "run match out of range");
  // The escape is number 0 then bit 0 for a match, where EndLiteralRun writes bit 1; the next bit
  // picks length 3 or 4.
  PutNumber(static_cast<int>(LiteralFamily()), 0);
  PutBits(0, 1);
  PutBits(length == 4 ? 1 : 0, 1);
  PutNumber(H2, distance >> 5);
  PutBits(distance & 31, 5);
  // Run matches touch neither the history nor the last match.
  Copy(length, distance);
  ++Count.RunMatches;
}

void Version15Encoder::EndLiteralRun() {
  Require(RunMode, "no literal run to end");
  PutNumber(static_cast<int>(LiteralFamily()), 0);
  PutBits(1, 1);
  RunMode = false;
  LiteralRun = 0;
  EndsSilently = true;
  ++Count.RunEnds;
}

void Version15Encoder::NoteNewMatch(std::uint32_t length, std::uint32_t distance) {
  // A four-slot ring: HistoryCounter counts every noted match, and its low two bits pick the slot.
  History[HistoryCounter++ & 3] = distance;
  LastLength = length;
  LastDistance = distance;
}

void Version15Encoder::Copy(std::uint32_t length, std::uint32_t distance) {
  EndsSilently = length == 0;
  // Copies byte by byte, so overlapping copies repeat: distance 1 with length 4 writes the last
  // byte four times. Bytes before the start of Output read as 0.
  for (std::uint32_t i = 0; i < length; ++i)
    Output.push_back(distance <= Output.size() ? Output[Output.size() - distance] : 0);
}

std::uint32_t Version15Encoder::MatchLength(std::span<const std::uint8_t> data, std::size_t at,
                                            std::uint32_t distance, std::uint32_t limit) const {
  // A distance reaching before the first byte matches nothing.
  if (distance == 0 || distance > at) return 0;
  std::uint32_t length = 0;
  while (length < limit && at + length < data.size() && data[at + length] == data[at + length - distance])
    ++length;
  return length;
}

void Version15Encoder::Encode(std::span<const std::uint8_t> data) {
  // Matches are looked for in everything this stream has produced, so a solid file
  // reaches back into the files before it.
  std::vector<std::uint8_t> all(Output);
  // Positions in all equal positions in Output, because each command appends exactly the bytes it
  // covers; at the top of each step, at equals Output.size().
  const std::size_t start = all.size();
  all.insert(all.end(), data.begin(), data.end());
  // heads keeps only the latest position for each hash, and MatchLength then checks the actual
  // bytes, since hashes can collide.
  std::vector<std::int64_t> heads(1 << 16, -1);
  auto insert = [&](std::size_t at) {
    if (at + 2 < all.size()) heads[Hash3(&all[at])] = static_cast<std::int64_t>(at);
  };
  // Up to 64 KiB of earlier output is hashed, so the first bytes can match into it.
  for (std::size_t at = start > 0x10000 ? start - 0x10000 : 0; at < start; ++at) insert(at);

  std::size_t at = start;
  while (at < all.size()) {
    const std::size_t before = Output.size();
    std::uint32_t nearest = 0;
    // nearest is capped at 0x10000, a value the range test below rejects.
    if (at + 2 < all.size() && heads[Hash3(&all[at])] >= 0)
      nearest = static_cast<std::uint32_t>(
          std::min<std::size_t>(at - static_cast<std::size_t>(heads[Hash3(&all[at])]), 0x10000));

    // The last match again, as it was.
    const bool repeat = LastLength >= 2 && MatchLength(all, at, LastDistance, LastLength) == LastLength;
    // The longest match at one of the four last distances.
    int historyAge = -1;
    std::uint32_t historyLength = 0;
    for (int age = 0; age < 4; ++age) {
      const std::uint32_t distance = HistoryAt(age);
      const std::uint32_t bonus = (distance > 256 ? 1 : 0) + (distance >= BonusThreshold ? 1 : 0);
      const std::uint32_t length = MatchLength(all, at, distance, 2 + bonus + (age == 0 ? 254 : 255));
      // History matches need at least 3 bytes and enough bytes to cover the bonus.
      if (length >= std::max(3u, 2 + bonus) && length > historyLength) {
        historyAge = age;
        historyLength = length;
      }
    }
    // The nearest earlier place with the same three bytes.
    enum { NONE, SHORT, LONG, FAR } kind = NONE;
    std::uint32_t length = 0;
    if (nearest >= 1 && nearest <= 0xFFFF) {
      const std::uint32_t found = MatchLength(all, at, nearest, 300);
      if (nearest <= 0x7FFF && found >= ShortestLongMatch(nearest)) {
        kind = LONG;
        length = std::min(found, ShortestLongMatch(nearest) + 255);
      } else if (nearest <= 256 && found >= 2) {
        kind = SHORT;
        length = std::min(found, 10u);
      } else if (nearest >= 0x8000 && found >= 5) {
        kind = FAR;
        length = std::min(found, 260u);
      }
    }

    // Priority is run-mode choices, then a repeat, then a history match unless the found match is
    // two or more bytes longer, then long, short and far matches, and finally a literal.
    if (RunMode && !repeat && std::max(length, historyLength) < 5) {
      // Inside a run only literals and matches of 3 or 4 bytes come cheap.
      const std::uint32_t run = nearest >= 1 && (nearest >> 5) <= 256 ? MatchLength(all, at, nearest, 4) : 0;
      if (run >= 3)
        PutRunMatch(run, nearest);
      else
        PutLiteral(all[at]);
    } else if (repeat) {
      PutRepeatLast();
    } else if (historyAge >= 0 && historyLength + 1 >= length) {
      PutHistoryMatch(historyAge, historyLength);
    } else if (kind == LONG) {
      PutLongMatch(length, nearest);
    } else if (kind == SHORT) {
      PutShortMatch(length, nearest);
    } else if (kind == FAR) {
      // Within Encode, Buffer60 only flips here, so once it is on it stays on for later far
      // matches.
      if (Buffer60 == 0) PutToggle();
      PutFarMatch(length, nearest);
    } else {
      PutLiteral(all[at]);
    }
    const std::size_t produced = Output.size() - before;
    // Hashes are added for every produced byte, so later matches can start inside this one.
    for (std::size_t i = 0; i < produced; ++i) insert(at + i);
    at += produced;
  }
}

// Gives the code as a text of 0s and 1s; a number the family cannot code gives an empty string.
std::string Version15NumberCodeBits(int family, std::uint32_t number) {
  Require(family >= 0 && family < FAMILY_COUNT && number <= 256, "no such family or number");
  return AsBitText(NumberCodes()[family][number]);
}

std::string Version15ShortCodeBits(bool secondSet, std::uint32_t toggle, std::uint32_t code) {
  Require(toggle <= 1 && code <= CODE_FAR, "no such toggle or short code");
  return AsBitText(ShortCodeOf(secondSet, toggle, code));
}

std::vector<std::uint8_t> EncodeVersion15(std::span<const std::uint8_t> data) {
  Version15Encoder encoder;
  // The constructor already opened and counted a flag group; this StartFile takes that count back
  // before opening its own.
  encoder.StartFile(false);
  encoder.Encode(data);
  return encoder.FinishFile();
}

}  // namespace qob::test
