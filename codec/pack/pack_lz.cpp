// The LZ side of the compressor: the match finder over the hash tables and chains, the
// lazy look-ahead, the use of the distance history, and the commands for matches.

#include <algorithm>
#include <bit>
#include <cstring>

#include "codec/pack/match_hash.h"
#include "codec/pack/pack.h"
#include "codec/pack/pack_commands.h"
#include "codec/pack/pack_constants.h"

namespace qob {

using namespace pack;

namespace {

static_assert(std::endian::native == std::endian::little, "match lengths compare little-endian words");

// Links the chain search follows per counted step while candidates fail the quick test.
constexpr int LINKS_PER_STEP = 6;
constexpr int FOLLOW_UP_DEPTH = 4;


inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

std::uint32_t Pack::MatchLength(std::uint32_t a, std::uint32_t b, std::uint32_t limit) const {
  // Both positions are inside the ring and limit stays within the mirror behind it.
  const std::uint8_t* x = Window.get() + a;
  const std::uint8_t* y = Window.get() + b;
  std::uint32_t n = 0;
  while (n + 8 <= limit) {
    std::uint64_t u, v;
    std::memcpy(&u, x + n, 8);
    std::memcpy(&v, y + n, 8);
    if (u != v) return n + static_cast<std::uint32_t>(std::countr_zero(u ^ v)) / 8;
    n += 8;
  }
  while (n < limit && x[n] == y[n]) ++n;
  return n;
}

bool Pack::IsHistoryDistance(std::uint32_t distance) const {
  return History[0] == distance || History[1] == distance || History[2] == distance || History[3] == distance;
}

void Pack::InsertPosition(std::uint32_t p) {
  const std::uint8_t* w = Window.get() + p;
  const MatchHashes h = HashAt(Crc, w);
  Hash3[h.H3] = static_cast<std::uint16_t>(p);
  Hash4->Set(h.H4, p);
  const std::uint32_t previous = Hash5->Get(h.H5);
  Hash5->Set(h.H5, p);
  PairTable[w[0] + ((w[1] & 0x3Fu) << 8)] = static_cast<std::uint8_t>(p);
  Chain->Set(p, ((Window[previous] ^ w[0]) & 0xF) == 0 ? previous : 0);
}

void Pack::ClearPosition(std::uint32_t p) {
  const std::uint8_t* w = Window.get() + p;
  const MatchHashes h = HashAt(Crc, w);
  Hash3[h.H3] = 0;
  Hash4->Set(h.H4, 0);
  Hash5->Set(h.H5, 0);
  PairTable[w[0] + ((w[1] & 0x3Fu) << 8)] = 0;
}

void Pack::InsertRange(std::uint32_t from, std::uint32_t count) {
  // The table entries of a position are scattered over megabytes: ask for those of a
  // few positions ahead while this one is entered, so that the cache misses overlap.
  constexpr std::uint32_t AHEAD = 6;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (i + AHEAD < count) {
      const MatchHashes h = HashAt(Crc, Window.get() + ((from + i + AHEAD) & Mask));
      __builtin_prefetch(Hash5->Address(h.H5));
      __builtin_prefetch(Hash4->Address(h.H4), 1);
      __builtin_prefetch(&Hash3[h.H3], 1);
    }
    InsertPosition((from + i) & Mask);
  }
}

std::uint32_t Pack::CodeLzPosition(std::uint32_t p) {
  // A pending audio switch must find the coder at its position: the parse's windows
  // would run past it.
  if (Parse && NextSwitch < 0) return CodeParsedWindow(p);
  FindFirstChoices(p);

  bool literal = Best.Length < 2 || (!Wrapped && p < Best.Distance);
  if (!literal && Best.Length < MaxLength && Best.Distance != LastDistance) {
    if (LiteralIsBetter(p, 1, LookDepth1)) {
      literal = true;
    } else if (Best.Length >= 3 && LiteralIsBetter(p, 2, LookDepth2)) {
      // A near match is still worth its two first bytes.
      if (Best.Distance > 255) {
        literal = true;
      } else {
        Best.Length = 2;
      }
    }
  }
  if (literal) {
    Coder.PutCommand(CMD_LITERAL, Window[p]);
    Coder.EncodeBlockIfFull();
    return 1;
  }
  const std::uint32_t length = CodeMatch(p);
  InsertRange((p + 1) & Mask, length - 1);
  return length;
}

Pack::TableCandidates Pack::EnterPosition(std::uint32_t p) {
  const std::uint8_t* window = Window.get();
  const std::uint8_t* w = window + p;
  const MatchHashes h = HashAt(Crc, w);

  // The tables keep only low bits of some positions: the candidate is the latest such
  // position before p.
  std::uint32_t three = (p & ~0xFFFFu) | Hash3[h.H3];
  if (three >= p) three = (three - 0x10000) & Mask;
  const std::uint32_t four = Hash4->Get(h.H4);
  const std::uint32_t five = Hash5->Get(h.H5);
  const std::uint32_t pairKey = w[0] + ((w[1] & 0x3Fu) << 8);
  std::uint32_t pair = (p & ~0xFFu) | PairTable[pairKey];
  if (pair >= p) pair = (pair - 0x100) & Mask;

  Hash3[h.H3] = static_cast<std::uint16_t>(p);
  Hash4->Set(h.H4, p);
  Hash5->Set(h.H5, p);
  PairTable[pairKey] = static_cast<std::uint8_t>(p);
  const std::uint32_t chained = ((window[five] ^ w[0]) & 0xF) == 0 ? five : 0;
  Chain->Set(p, chained);
  return {pair, three, four, chained};
}

void Pack::FindFirstChoices(std::uint32_t p) {
  const std::uint8_t* window = Window.get();
  const std::uint8_t* w = window + p;
  const auto [pair, three, four, chained] = EnterPosition(p);

  Best = Match{};
  const std::uint32_t maxLength = MaxLength;
  if (maxLength > 3 && Load32(window + four) == Load32(w)) {
    const std::uint32_t d = (p - four) & Mask;
    if (d != 0 && d < NEAR_4 && d < MaxDistance) Best = {4, d};
  }
  if (maxLength > 2 && window[three] == w[0] && window[three + 1] == w[1] && window[three + 2] == w[2]) {
    const std::uint32_t d = (p - three) & Mask;
    if (Best.Length < 4 && window[three + 3] == w[3] && maxLength > 3 && d != 0 && d < NEAR_4 && d < MaxDistance) {
      Best = {4, d};
    } else if (d != 0 && d < NEAR_3 && (Best.Length < 4 || d < Best.Distance >> 5)) {
      Best = {3, d};
    }
  }
  if (Best.Length < 4 && maxLength > 1 && window[pair] == w[0] && window[pair + 1] == w[1]) {
    const std::uint32_t d = (p - pair) & Mask;
    if (Best.Length == 1 || d < Best.Distance >> 10) Best = {2, d};
  }
  if (chained != 0) SearchChain(p, chained, SearchDepth, Best);
}

// Follows the chain of five-byte strings from candidate for matches at `at`. A candidate
// is tested first at the byte probe.TestAt, which a match worth having must share, and
// only those at least probe.MinLength long are shown to visit, which returns whether to
// go on and may raise the probe as it finds better matches. The chain is walked along the
// string inside the last visited match whose earlier occurrence is the oldest, which
// skips candidates that cannot be longer.
template <typename Visit>
void Pack::WalkChain(std::uint32_t at, std::uint32_t candidate, int depth, ChainProbe& probe,
                     Visit visit) const {
  const std::uint8_t* window = Window.get();
  const std::uint8_t* here = window + at;
  const pack::PositionTable& chain = *Chain;
  const std::uint32_t maxLength = MaxLength;
  std::uint32_t m = candidate;
  std::uint32_t offset = 0;
  std::uint8_t mustMatch = here[probe.TestAt];
  for (int n = depth; n > 0; --n) {
    if (window[(m - offset + probe.TestAt) & Mask] != mustMatch) {
      int link = 0;
      for (; link < LINKS_PER_STEP; ++link) {
        m = chain.Get(m);
        if (m == 0) return;
        if (window[(m - offset + probe.TestAt) & Mask] == mustMatch) break;
      }
      if (link == LINKS_PER_STEP) {
        if (((window[m] ^ here[offset]) & 0xF) != 0) return;
        continue;
      }
    }
    const std::uint32_t start = (m - offset) & Mask;
    const std::uint32_t length = MatchLength(start, at, maxLength);
    if (length >= probe.MinLength) {
      offset = 0;
      std::uint32_t oldest = chain.Get(start);
      if (oldest != 0) {
        for (std::uint32_t j = 1; j + 5 <= length; ++j) {
          const std::uint32_t entry = chain.Get((start + j) & Mask);
          if (entry != 0 && entry < oldest) {
            oldest = entry;
            offset = j;
          }
        }
      }
      if (!visit(start, length)) return;
      mustMatch = here[probe.TestAt];
    }
    m = chain.Get((start + offset) & Mask);
    if (m == 0) return;
  }
}

// A longer match than best at `at`: one must have the byte after best's length.
void Pack::SearchChain(std::uint32_t at, std::uint32_t candidate, int depth, Match& best) const {
  ChainProbe probe{best.Length, best.Length};
  const std::uint32_t maxLength = MaxLength;
  WalkChain(at, candidate, depth, probe, [&](std::uint32_t start, std::uint32_t length) {
    if (length == best.Length) return true;
    const std::uint32_t d = (at - start) & Mask;
    if (d == 0 || d > MaxDistance) return false;
    if (length > 4 &&
        (length >= best.Length + 2 || (d < 0x8000 ? best.Distance >= d >> 5 : best.Distance >= d >> 4))) {
      best = {length, d};
      if (length >= maxLength) return false;
      probe = {length, length};
    }
    return true;
  });
}

void Pack::AddFound(std::uint32_t length, std::uint32_t distance) {
  if (FoundCount > 0 && length <= Found[FoundCount - 1].Length) return;
  // A farther match that is not longer is never the better one.
  while (FoundCount > 0 && Found[FoundCount - 1].Distance >= distance) --FoundCount;
  Found[FoundCount++] = {length, distance};
}

// Every match at q worth the parse's pricing: the nearest of each length that the tables
// and the chain offer, and q entered into them.
void Pack::CollectMatches(std::uint32_t q) {
  FoundCount = 0;
  const std::uint8_t* window = Window.get();
  const std::uint8_t* w = window + q;
  const auto [pair, three, four, chained] = EnterPosition(q);

  const std::uint32_t maxLength = MaxLength;
  if (maxLength < 2) return;
  // Nearest first: the tables hold the latest position of each short string.
  for (const std::uint32_t start : {pair, three, four}) {
    if (window[start] != w[0] || window[start + 1] != w[1]) continue;
    const std::uint32_t d = (q - start) & Mask;
    if (ReachesData(d, q)) AddFound(MatchLength(start, q, maxLength), d);
  }
  if (chained == 0) return;
  std::uint32_t best = FoundCount > 0 ? Found[FoundCount - 1].Length : 1;
  if (best >= maxLength) return;
  ChainProbe probe{best, best + 1};
  WalkChain(q, chained, PARSE_CHAIN_DEPTH, probe, [&](std::uint32_t start, std::uint32_t length) {
    const std::uint32_t d = (q - start) & Mask;
    if (!ReachesData(d, q)) return false;
    if (length <= best) return true;
    AddFound(length, d);
    best = length;
    if (length >= maxLength) return false;
    probe = {length, length + 1};
    return true;
  });
}

Pack::Match Pack::FollowUp(std::uint32_t at) const {
  Match found;
  const std::uint8_t* w = Window.get() + at;
  const std::uint32_t candidate = Hash5->Get(HashAt(Crc, w).H5);
  if (candidate != 0 && ((Window[candidate] ^ w[0]) & 0xF) == 0) SearchChain(at, candidate, FOLLOW_UP_DEPTH, found);
  return found;
}

// Whether coding a literal at p and a match from p + ahead would beat the current match.
bool Pack::LiteralIsBetter(std::uint32_t p, std::uint32_t ahead, int depth) {
  const std::uint8_t* window = Window.get();
  const std::uint32_t best = Best.Length;
  const std::uint32_t bestDistance = Best.Distance;
  const std::uint32_t q = (p + ahead) & Mask;
  const std::uint32_t maxLength = MaxLength;

  if (ahead == 1) {
    BestIsHistory = IsHistoryDistance(bestDistance);
    if (!BestIsHistory && best < 6) {
      // A cheap history match right after a literal.
      for (const std::uint32_t h : History) {
        if (h == 0 || h > MaxDistance || (!Wrapped && h > p)) continue;
        const std::uint32_t j = MatchLength((q - h) & Mask, q, std::min<std::uint32_t>(7, maxLength));
        if (ShortEnoughFor(j, h) && j + 2 >= best && (best != j + 1 || bestDistance > 2047) &&
            (best != j + 2 || bestDistance > 0x3FFF))
          return true;
      }
    }
    AfterBestKnown = false;
  }

  if (best < 5) {
    const std::uint32_t four = Hash4->Get(HashAt(Crc, window + q).H4);
    if (Load32(window + four) == Load32(window + q)) {
      const std::uint32_t t = (q - four) & Mask;
      if (t != 0 && t < NEAR_4 && t < MaxDistance &&
          ((best < 3 && t >> 2 < bestDistance) || (best < 4 && t < bestDistance) || t < bestDistance >> 2))
        return true;
    }
  }

  const std::uint32_t m = Hash5->Get(HashAt(Crc, window + q).H5);
  if (((window[m] ^ window[q]) & 0xF) != 0) return false;
  // The best match after the current one is wanted only from here on; it stays the same
  // for both look-aheads of a position.
  if (!AfterBestKnown) {
    AfterBest = FollowUp((p + best) & Mask);
    AfterBestKnown = true;
  }

  // Matches at q that reach at least as far as the current one.
  const std::uint32_t reach = best - 1 + ahead;
  ChainProbe probe{best - 1, AfterBest.Length < 3 ? reach : reach + 1};
  bool better = false;
  WalkChain(q, m, depth, probe, [&](std::uint32_t start, std::uint32_t length) {
    const std::uint32_t t = (p - start) & Mask;
    if (t == 0 || t > MaxDistance) return false;
    if (t < bestDistance || length > best + ahead) {
      const Match after = FollowUp((q + length) & Mask);
      // Bytes gained over the two steps, less what the new distance costs.
      std::int64_t gain = static_cast<std::int64_t>(length) + after.Length - best - AfterBest.Length;
      if (BestIsHistory && t > 0x4000) return false;
      gain -= t > 8192 ? 3 : 2;
      if (gain >= 0 || (gain >= -2 && static_cast<std::uint64_t>(after.Distance) * 8 < AfterBest.Distance)) {
        better = true;
        return false;
      }
    }
    return true;
  });
  return better;
}

std::uint32_t Pack::CodeMatch(std::uint32_t p) {
  std::uint32_t length = Best.Length;
  std::uint32_t distance = Best.Distance;
  bool fromHistory = IsHistoryDistance(distance);
  if (!fromHistory) {
    // A history distance costs no distance code: it may win even a little shorter.
    std::uint32_t bestJ = 0, bestH = 0;
    for (const std::uint32_t h : History) {
      if (h == 0 || h > MaxDistance || (!Wrapped && h > p)) continue;
      const std::uint32_t j = MatchLength((p - h) & Mask, p, MaxLength);
      if (!ShortEnoughFor(j, h) || j + 3 < length) continue;
      if ((length == j + 1 && distance <= 255) || (length == j + 2 && distance <= 2047) ||
          (length == j + 3 && distance <= 0xFFFF))
        continue;
      if (j > bestJ) {
        bestJ = j;
        bestH = h;
      }
    }
    if (bestJ >= 2) {
      length = bestJ;
      distance = bestH;
      fromHistory = true;
    }
  }

  int number = -1;
  if (fromHistory) {
    std::uint32_t slot = HistoryIndex;
    while (History[slot] != distance) slot = (slot + 1) & 3;
    number = static_cast<int>((HistoryIndex - slot - 1) & 3);
  }
  PutMatch(length, distance, number);
  return length;
}

void Pack::PutMatch(std::uint32_t length, std::uint32_t distance, int historyNumber) {
  if (historyNumber >= 0) {
    if (distance == LastDistance && length == LastLength) {
      Coder.PutCommand(CMD_REPEAT);
    } else {
      LastDistance = distance;
      LastLength = length;
      const std::uint32_t code = length - 2 - (distance > 256) - (distance > 8191) - (distance > 0x3FFFF);
      Coder.PutCommand(CMD_HISTORY);
      Coder.PutCommand(static_cast<std::uint8_t>(historyNumber), static_cast<std::uint8_t>(code));
    }
  } else {
    LastDistance = distance;
    LastLength = length;
    if (length == 2) {
      Coder.PutCommand(CMD_SHORT_MATCH, static_cast<std::uint8_t>(distance - 1));
    } else {
      const std::uint32_t code = length - 3 - (distance > 8191) - (distance > 0x3FFFF);
      const std::uint32_t v = distance - 1;
      Coder.PutCommand(CMD_LONG_MATCH, static_cast<std::uint8_t>(code));
      Coder.PutCommand(static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8));
      Coder.PutCommand(static_cast<std::uint8_t>(v >> 16));
    }
  }
  EnterHistory(distance);
  Coder.EncodeBlockIfFull();
}

void Pack::EnterHistory(std::uint32_t distance) {
  History[HistoryIndex] = distance;
  HistoryIndex = (HistoryIndex + 1) & 3;
}

}  // namespace qob
