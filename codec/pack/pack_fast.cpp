// The fast match finder of methods 1..3. One table of 1 MB holds, per 4-byte hash, a
// bucket of the latest positions with that hash; a search compares a few of them only. Method 1 codes the
// first match it finds; methods 2 and 3 look one position ahead before they code a short match. Positions
// inside long matches are not entered: a long match rarely starts a better one, and skipping them is what
// makes redundant input fast. Every match is one the stream format codes: four bytes within 256 KB, five
// beyond.

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "codec/pack/pack.h"
#include "codec/pack/pack_commands.h"
#include "codec/pack/pack_constants.h"

namespace qob {

using namespace pack;

namespace {

// How many positions ahead a search asks for the bucket it will need: a cache miss takes
// longer than the search of one position.
constexpr std::uint32_t PREFETCH_AHEAD = 5;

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
inline std::uint32_t BucketOf(std::uint32_t hash) {
  return hash >> (32 - FAST_BUCKET_BITS);
}
inline std::uint32_t TagOf(std::uint32_t hash) { return (hash << FAST_BUCKET_BITS) & ~FAST_POSITION_MASK; }

// Bit i is set where entry i of the bucket is not empty and carries the tag: the few
// entries worth a look at the window, found without a branch per entry.
inline std::uint32_t TagHits(const std::uint32_t* bucket, std::uint32_t tag) {
  std::uint32_t hits = 0;
#if defined(__SSE2__)
  const __m128i tags = _mm_set1_epi32(static_cast<int>(tag));
  const __m128i tagBits = _mm_set1_epi32(static_cast<int>(~FAST_POSITION_MASK));
  const __m128i zero = _mm_setzero_si128();
  for (std::uint32_t i = 0; i < FAST_WAYS; i += 4) {
    const __m128i entries = _mm_load_si128(reinterpret_cast<const __m128i*>(bucket + i));
    const __m128i same = _mm_cmpeq_epi32(_mm_and_si128(entries, tagBits), tags);
    const __m128i empty = _mm_cmpeq_epi32(entries, zero);
    const int lanes = _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(empty, same)));
    hits |= static_cast<std::uint32_t>(lanes) << i;
  }
#else
  for (std::uint32_t i = 0; i < FAST_WAYS; ++i) {
    if (bucket[i] != 0 && (bucket[i] & ~FAST_POSITION_MASK) == tag) hits |= 1u << i;
  }
#endif
  return hits;
}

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
  __builtin_prefetch(FastHead[BucketOf(FastHash(Window.get() + p))].Entries, 1);
}

void Pack::InsertFast(std::uint32_t p) {
  const std::uint32_t hash = FastHash(Window.get() + p);
  PushFront(FastHead[BucketOf(hash)].Entries, TagOf(hash) | p);
}

void Pack::ClearFastPosition(std::uint32_t p) {
  std::fill_n(FastHead[BucketOf(FastHash(Window.get() + p))].Entries, FAST_WAYS, 0);
}

// The longest match at p among the candidates the method compares, of at most limit
// bytes; enters p. Length 1 means none.
Pack::Match Pack::FindFast(std::uint32_t p, std::uint32_t limit) {
  const std::uint8_t* window = Window.get();
  const std::uint8_t* w = window + p;
  const std::uint32_t hash = FastHash(w);
  std::uint32_t* bucket = FastHead[BucketOf(hash)].Entries;
  const std::uint32_t tag = TagOf(hash);
  PrefetchFast((p + PREFETCH_AHEAD) & Mask);

  Match best;
  if (limit >= 4) {
    const std::uint32_t first = Load32(w);
    const std::uint32_t nice = std::min(limit, Fast->NiceLength);
    static_assert(FAST_WAYS <= 32);
    const std::uint32_t looked = Fast->Links < 32 ? (1u << Fast->Links) - 1 : ~0u;
    for (std::uint32_t hits = TagHits(bucket, tag) & looked; hits != 0; hits &= hits - 1) {
      const std::uint32_t m = bucket[std::countr_zero(hits)] & FAST_POSITION_MASK;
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
    for (std::uint32_t i = from; i < length; ++i) {
      if (i + PREFETCH_AHEAD < length) PrefetchFast((p + i + PREFETCH_AHEAD) & Mask);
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
  for (std::uint32_t i = 0; i < PREFETCH_AHEAD; ++i) PrefetchFast((p + length + i) & Mask);
  InsertFastCovered(p, entered, length);
  return length;
}

}  // namespace qob
