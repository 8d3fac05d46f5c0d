#pragma once
// The decoder's packed input: a byte buffer refilled through UnpackIO and read most
// significant bit first through 64-bit peeks.
//
// Reads are 8192 bytes at a file's start and 8160 bytes after that (whole cipher blocks).
// The buffer is topped up when fewer bytes are left than the next step may need, moving
// the unread tail to the front so that a peek never has to cross a refill. A read that
// returns less than was asked for marks the end of the file's data; past that end the
// decoder must not go on guessing, so Overrun() tells when more bits were taken than the
// data holds.

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/unpack/unpack_io.h"

namespace qob {

// The 64 bits starting at bitPosition of buffer, left-aligned: at least 57 of them are
// whole bits of the stream. buffer must hold 8 bytes from the position's byte on.
inline std::uint64_t LoadBits(const std::uint8_t* buffer, std::uint32_t bitPosition) {
  std::uint64_t value;
  std::memcpy(&value, buffer + (bitPosition >> 3), sizeof value);  // one unaligned load
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value << (bitPosition & 7);
}

class BitInput {
public:
  static constexpr int FIRST_READ = 8192;
  static constexpr int NEXT_READ = 8160;

  BitInput();

  // Starts a file's packed data (which begins on a byte boundary): drops what is left of
  // the previous file and reads the first block. False on a read error.
  bool Start(UnpackIO& io);

  // Reads more when fewer than bytesAhead unread bytes are buffered and the data has not
  // ended. False on a read error. bytesAhead is at most 30.
  bool Ensure(UnpackIO& io, int bytesAhead) { return Ended || BytesLeft() >= bytesAhead || Refill(io); }

  // Unread bytes of the data counted from the byte that holds the next bit; negative
  // after an overrun.
  std::int64_t BytesLeft() const {
    return static_cast<std::int64_t>(Fill) - static_cast<std::int64_t>(BitPosition >> 3);
  }
  bool HasEnded() const { return Ended; }
  bool Overrun() const { return BitPosition > static_cast<std::uint64_t>(Fill) * 8; }

  // The next 57 bits or more, left-aligned. Bits past the data read as zeros.
  std::uint64_t Peek64() const { return LoadBits(Buffer.get(), BitPosition); }
  void Skip(std::uint32_t bits) { BitPosition += bits; }

  // Reads an n-bit field (n <= 16).
  std::uint32_t Read(std::uint32_t bits) {
    const std::uint32_t value = static_cast<std::uint32_t>((Peek64() >> 48) >> (16 - bits));
    Skip(bits);
    return value;
  }

  // For a decoding loop that keeps the position in a local while it runs: the buffer
  // stays put until the next Ensure or Start.
  const std::uint8_t* Data() const { return Buffer.get(); }
  std::uint32_t Position() const { return BitPosition; }
  void SetPosition(std::uint32_t bitPosition) { BitPosition = bitPosition; }

private:
  // The decoder starts no step past the end of the data and no step takes more than 10
  // bytes (a table header), so a peek starts at most 10 bytes past the data and reads 8.
  // The main loop's bit buffer (bit_buffer.h) loads at most 8 bytes ahead of the bit
  // position, so it reads at most 16 bytes past the step's first byte.
  static constexpr int PADDING = 32;
  static constexpr int CAPACITY = FIRST_READ + PADDING;

  bool Refill(UnpackIO& io);
  bool ReadInto(UnpackIO& io, std::uint32_t offset, int count);

  std::unique_ptr<std::uint8_t[]> Buffer;  // on the heap, so that a sanitizer sees an overread
  std::uint32_t BitPosition = 0;           // next unread bit, counted from Buffer[0]
  std::uint32_t Fill = 0;                  // bytes of data in Buffer
  bool Ended = false;                      // a read came back short: no more data
};

}  // namespace qob
