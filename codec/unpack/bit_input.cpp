#include "codec/unpack/bit_input.h"

#include <cstring>

namespace qob {

static_assert(BitInput::FIRST_READ % 16 == 0 && BitInput::NEXT_READ % 16 == 0,
              "reads must be whole cipher blocks");

BitInput::BitInput() : Buffer(new std::uint8_t[CAPACITY]()) {}

bool BitInput::Start(UnpackIO& io) {
  BitPosition = 0;
  Fill = 0;
  Ended = false;
  return ReadInto(io, 0, FIRST_READ);
}

bool BitInput::Refill(UnpackIO& io) {
  // Fewer than 30 bytes are left, so they and a full read fit.
  static_assert(30 + NEXT_READ <= FIRST_READ, "the unread tail and a read must fit the buffer");
  const std::uint32_t start = BitPosition >> 3;
  if (start > Fill) return true;  // overrun already; the caller's Overrun() check ends the file
  const std::uint32_t tail = Fill - start;
  std::memmove(Buffer.get(), Buffer.get() + start, tail);
  BitPosition -= start * 8;
  Fill = tail;
  return ReadInto(io, tail, NEXT_READ);
}

bool BitInput::ReadInto(UnpackIO& io, std::uint32_t offset, int count) {
  const int got = io.ReadPacked(Buffer.get() + offset, count);
  // More than was asked for would have written past the request: as bad as an error.
  if (got < 0 || got > count) {
    Ended = true;
    return false;
  }
  Fill = offset + static_cast<std::uint32_t>(got);
  if (got < count) Ended = true;
  // What lies past the data is never part of a valid stream; zeros keep the decoding of
  // a damaged one independent of older buffer contents.
  std::memset(Buffer.get() + Fill, 0, PADDING);
  return true;
}

}  // namespace qob
