// The fast match finder of methods 1..3. One table of 512 KB holds, per 4-byte hash, a
// bucket of the latest positions with that hash; a search compares a few of them only. Method 1 codes the first match it finds;
// methods 2 and 3 look one position ahead before they code a short match. Positions inside
// long matches are not entered: a long match rarely starts a better one, and skipping them
// is what makes redundant input fast. Every match is one the stream format codes: four
// bytes within 256 KB, five beyond.

#include <algorithm>
#include <cstring>

#include "codec/pack/pack.h"
#include "codec/pack/pack_commands.h"
#include "codec/pack/pack_constants.h"

namespace qob {

using namespace pack;

namespace {

// Four-byte matches farther than this cost about as much as the literals they replace.
constexpr std::uint32_t FAR_4 = 0x8000;

inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Multiplicative hashing spreads the four bytes over all 32 bits: the top ones choose the
// bucket, the next ones make the tag.
inline std::uint32_t FastHash(const std::uint8_t* w) { return Load32(w) * 0x9E3779B1u; }
inline std::uint32_t BucketOf(std::uint32_t hash) { return (hash >> (32 - FAST_BUCKET_BITS)) * FAST_WAYS; }
inline std::uint32_t TagOf(std::uint32_t hash) { return (hash << FAST_BUCKET_BITS) & ~FAST_POSITION_MASK; }

// Enters an entry at the front of its bucket; the oldest drops out.
inline void PushFront(std::uint32_t* bucket, std::uint32_t entry) {
  // Through a copy of fixed size, which the compiler keeps in vector registers.
  std::uint32_t kept[FAST_WAYS - 1];
  std::memcpy(kept, bucket, sizeof kept);
  std::memcpy(bucket + 1, kept, sizeof kept);
  bucket[0] = entry;
}

}  // namespace

// The bucket of a position is a cache miss: it is asked for a little before it is used.
void Pack::PrefetchFast(std::uint32_t p) const {
  __builtin_prefetch(FastHead.get() + BucketOf(FastHash(Window.get() + p)), 1);
}

void Pack::InsertFast(std::uint32_t p) {
  const std::uint32_t hash = FastHash(Window.get() + p);
  PushFront(FastHead.get() + BucketOf(hash), TagOf(hash) | p);
}

void Pack::ClearFastPosition(std::uint32_t p) {
  std::fill_n(FastHead.get() + BucketOf(FastHash(Window.get() + p)), FAST_WAYS, 0);
}

// The longest match at p among the candidates the method compares, of at most limit
// bytes; enters p. Length 1 means none.
Pack::Match Pack::FindFast(std::uint32_t p, std::uint32_t limit) {
  const std::uint8_t* window = Window.get();
  const std::uint8_t* w = window + p;
  const std::uint32_t hash = FastHash(w);
  std::uint32_t* bucket = FastHead.get() + BucketOf(hash);
  const std::uint32_t tag = TagOf(hash);
  PrefetchFast((p + 1) & Mask);

  Match best;
  if (limit >= 4) {
    const std::uint32_t first = Load32(w);
    const std::uint32_t nice = std::min(limit, Fast->NiceLength);
    for (std::uint32_t i = 0; i < Fast->Links; ++i) {
      const std::uint32_t entry = bucket[i];
      if ((entry & ~FAST_POSITION_MASK) != tag || entry == 0) continue;
      const std::uint32_t m = entry & FAST_POSITION_MASK;
      // An entry may be older than the ring: its bytes were overwritten since, by bytes
      // that are as good a candidate as any if near enough. Before the ring has wrapped,
      // an entry above p is a byte that was never read.
      const std::uint32_t d = (p - m) & Mask;
      if (d == 0 || d > MaxDistance || (!Wrapped && d > p)) continue;
      if (window[m + best.Length] != w[best.Length] || Load32(window + m) != first) continue;
      const std::uint32_t length = MatchLength(m, p, limit);
      if (length > best.Length && (length > 4 || d < FAR_4)) {
        best = {length, d};
        if (length >= nice) break;
      }
    }
  }
  PushFront(bucket, tag | p);
  return best;
}

// The longest match at p at one of the history distances that pays for itself; such a
// match needs no distance code, so even two or three bytes of it beat literals.
Pack::Match Pack::HistoryMatch(std::uint32_t p) const {
  Match best;
  for (const std::uint32_t h : History) {
    if (h == 0 || h > MaxDistance || (!Wrapped && h > p)) continue;
    const std::uint32_t j = MatchLength((p - h) & Mask, p, MaxLength);
    if (j > best.Length && ShortEnoughFor(j, h)) best = {j, h};
  }
  return best;
}

void Pack::InsertFastCovered(std::uint32_t p, std::uint32_t from, std::uint32_t length) {
  if (length < Fast->InsertBelow) {
    constexpr std::uint32_t AHEAD = 2;
    for (std::uint32_t i = from; i < length; ++i) {
      if (i + AHEAD < length) PrefetchFast((p + i + AHEAD) & Mask);
      InsertFast((p + i) & Mask);
    }
  } else if (from < length) {
    // The last position still leads on to what follows the match.
    InsertFast((p + length - 1) & Mask);
  }
}

std::uint32_t Pack::CodeFastLiteral(std::uint32_t p) {
  Coder.PutCommand(CMD_LITERAL, Window[p]);
  Coder.EncodeBlockIfFull();
  ++LiteralRun;
  return 1;
}

std::uint32_t Pack::CodeFastPosition(std::uint32_t p) {
  if (SkipLeft > 0) {
    // Deep in input that finds no matches (packed or random data): this position is
    // neither searched nor entered.
    --SkipLeft;
    return CodeFastLiteral(p);
  }
  Match here;
  const bool prefound = HasPrefound && PrefoundPosition == p;
  HasPrefound = false;
  if (prefound) {
    // The search ran when one byte less was sure to be read.
    here = Prefound;
  } else {
    here = FindFast(p, MaxLength);
  }
  if (here.Length < 2 && Fast->TryHistory) here = HistoryMatch(p);

  std::uint32_t entered = 1;  // covered positions already in the index
  if (here.Length > 1 && here.Length < Fast->LazyBelow && here.Length + 1 < MaxLength) {
    const std::uint32_t q = (p + 1) & Mask;
    const Match next = FindFast(q, MaxLength - 1);
    entered = 2;
    // The later match must pay for the literal before it.
    if (next.Length > here.Length + (next.Distance > here.Distance ? 1u : 0u)) {
      Prefound = next;
      PrefoundPosition = q;
      HasPrefound = true;
      here = Match{};
    }
  }
  if (here.Length < 2) {
    if (Fast->SkipInLiterals && !HasPrefound && LiteralRun >= SKIP_RUN) SkipLeft = std::min(LiteralRun / SKIP_RUN, MAX_SKIP);
    return CodeFastLiteral(p);
  }
  LiteralRun = 0;
  Best = here;
  const std::uint32_t length = CodeMatch(p);
  PrefetchFast((p + length) & Mask);
  InsertFastCovered(p, entered, length);
  return length;
}

}  // namespace qob
