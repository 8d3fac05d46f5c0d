#include "codec/checksum/crc32.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QOB_CRC32_FOLDING 1
#endif

namespace qob {

namespace {

// Slicing by eight: table k holds the CRC of a byte followed by k zero bytes, so eight
// input bytes are folded in with eight independent lookups per step.
using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr SliceTables BuildTables() {
  SliceTables tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    tables[0][i] = c;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
  return tables;
}

constexpr SliceTables TABLES = BuildTables();
static_assert(TABLES[0][1] == 0x77073096, "the reflected IEEE polynomial table");

std::uint32_t SlicedUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t size) {
  while (size >= 8) {
    std::uint32_t low =
        crc ^ (static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    crc = TABLES[7][low & 0xFF] ^ TABLES[6][(low >> 8) & 0xFF] ^ TABLES[5][(low >> 16) & 0xFF] ^
          TABLES[4][low >> 24] ^ TABLES[3][p[4]] ^ TABLES[2][p[5]] ^ TABLES[1][p[6]] ^ TABLES[0][p[7]];
    p += 8;
    size -= 8;
  }
  while (size--) crc = TABLES[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

#ifdef QOB_CRC32_FOLDING

// Folding with carry-less multiplication: the CRC is the remainder of the message times
// x^32 modulo the polynomial, and a 128-bit block can be moved n bits further along the
// message by multiplying its halves with the matching powers of x modulo the polynomial. Four
// blocks are carried side by side (64 bytes a step), then folded into one, reduced to 64
// bits and then to the 32-bit remainder by Barrett reduction. The constants are those
// powers of x for the bit-reflected polynomial 0x1DB710641, each shifted left by one
// because reflected products come out one bit short.
constexpr std::size_t FOLD_MINIMUM = 64;

#define QOB_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

QOB_FOLDING_TARGET inline __m128i Load(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// block moved along by the distance k stands for, added to the block found there.
QOB_FOLDING_TARGET inline __m128i Fold(__m128i block, __m128i next, __m128i k) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(block, k, 0x00), _mm_clmulepi64_si128(block, k, 0x11)), next);
}

QOB_FOLDING_TARGET std::uint32_t FoldedUpdate(std::uint32_t crc, const std::uint8_t* p, std::size_t size) {
  // size is a multiple of 16 and at least FOLD_MINIMUM.
  const __m128i fourBlocks = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // 512 bits along
  const __m128i oneBlock = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);    // 128 bits along
  const __m128i toSixtyFour = _mm_set_epi64x(0, 0x0163cd6124);            // 64 bits along
  const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);     // mu, the polynomial
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = Load(p + 16);
  __m128i x3 = Load(p + 32);
  __m128i x4 = Load(p + 48);
  p += 64;
  size -= 64;
  for (; size >= 64; p += 64, size -= 64) {
    x1 = Fold(x1, Load(p), fourBlocks);
    x2 = Fold(x2, Load(p + 16), fourBlocks);
    x3 = Fold(x3, Load(p + 32), fourBlocks);
    x4 = Fold(x4, Load(p + 48), fourBlocks);
  }
  x1 = Fold(x1, x2, oneBlock);
  x1 = Fold(x1, x3, oneBlock);
  x1 = Fold(x1, x4, oneBlock);
  for (; size >= 16; p += 16, size -= 16) x1 = Fold(x1, Load(p), oneBlock);

  // 128 bits to 64, then Barrett reduction to 32.
  __m128i x2r = _mm_clmulepi64_si128(x1, oneBlock, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
  x2r = _mm_srli_si128(x1, 4);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), toSixtyFour, 0x00), x2r);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), barrett, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasFolding() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

const std::array<std::uint32_t, 256>& Crc32Table() {
  return TABLES[0];
}

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
#ifdef QOB_CRC32_FOLDING
  if (size >= FOLD_MINIMUM && HasFolding()) {
    const std::size_t whole = size & ~std::size_t{15};
    crc = FoldedUpdate(crc, p, whole);
    p += whole;
    size -= whole;
  }
#endif
  return SlicedUpdate(crc, p, size);
}

}  // namespace qob
