#pragma once
// The hot decoding loop's view of the input: a 64-bit register of bits, most significant
// first, topped up with one unaligned load and no branch.
//
// A step of the decoder used to load its bits afresh from the bit position, which put the
// load on the path from one symbol to the next: the position of the next symbol is known
// only once this one is decoded. Here the register keeps the bits already loaded, and the
// load of a refill depends only on how many bits were left before the previous step, so
// it is issued while that step is still being decoded.
//
// Refill keeps the count of valid bits at 56 or more (56 + the count's low three bits):
// it loads the 8 bytes at Next, places them under the valid bits and moves Next on by the
// whole bytes that fitted. Bits under the valid ones are either zeros or the stream's very
// next bits, so or-ing the next load over them changes nothing that was there.

#include <bit>
#include <cstdint>
#include <cstring>

namespace qob {

// The 8 bytes at data as a number whose first byte is the most significant.
inline std::uint64_t LoadBigEndian64(const std::uint8_t* data) {
  std::uint64_t value;
  std::memcpy(&value, data, sizeof value);  // one unaligned load
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

struct BitBuffer {
  // Starts at bitPosition of buffer, which must hold 8 bytes from the position's byte on.
  BitBuffer(const std::uint8_t* buffer, std::uint32_t bitPosition)
      : Next(buffer + (bitPosition >> 3) + 7),
        Bits(LoadBigEndian64(buffer + (bitPosition >> 3)) << (bitPosition & 7)),
        Count(56 - (bitPosition & 7)) {}

  // Reads the 8 bytes at Next. Afterwards at least 56 bits are valid.
  void Refill() {
    Bits |= LoadBigEndian64(Next) >> Count;
    Next += (63 - Count) >> 3;
    Count |= 56;
  }

  // The position of the next unread bit, counted from buffer's first bit.
  std::uint32_t Position(const std::uint8_t* buffer) const {
    return static_cast<std::uint32_t>(Next - buffer) * 8 - Count;
  }

  // An n-bit field, n <= 16 (0 gives 0).
  std::uint32_t Take(std::uint32_t count) {
    const auto value = static_cast<std::uint32_t>((Bits >> 48) >> (16 - count));
    Drop(count);
    return value;
  }

  void Drop(std::uint32_t count) {
    Bits <<= count;
    Count -= count;
  }

  const std::uint8_t* Next;  // the first byte not yet loaded
  std::uint64_t Bits;        // the valid bits, left-aligned
  std::uint32_t Count;       // how many bits of Bits are valid, at most 63
};

}  // namespace qob
