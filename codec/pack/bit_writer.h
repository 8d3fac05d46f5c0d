#pragma once
// The bit output of the block coder: codes are written most significant bit first into
// an 8 KB buffer that goes to PackIO when it fills up and at every file boundary.

#include <array>
#include <cstddef>
#include <cstdint>

#include "codec/pack/pack_io.h"

namespace qob::pack {

class BitWriter {
public:
  explicit BitWriter(PackIO& io) : Io(io) {}

  void Reset() {
    Bits = 0;
    Fill = 0;
  }

  // Writes the low count bits of value (count <= 16).
  void Put(std::uint32_t value, int count) {
    Accumulator = (Accumulator << count) | value;
    Bits += count;
    if (Bits >= 32) Spill();
  }

  // Pads with zero bits to a byte boundary and hands everything to PackIO.
  void AlignAndWriteOut();

  // Packed bytes not yet handed to PackIO, whole bytes only.
  std::size_t Pending() const { return Fill + static_cast<std::size_t>(Bits / 8); }

private:
  // Output is handed over when this much is buffered: a multiple of 16, so that a block
  // cipher never pads inside a file's data.
  static constexpr std::size_t WRITE_OUT_AT = 8176;

  void Spill() {
    Bits -= 32;
    const auto word = static_cast<std::uint32_t>(Accumulator >> Bits);
    Buffer[Fill] = static_cast<std::uint8_t>(word >> 24);
    Buffer[Fill + 1] = static_cast<std::uint8_t>(word >> 16);
    Buffer[Fill + 2] = static_cast<std::uint8_t>(word >> 8);
    Buffer[Fill + 3] = static_cast<std::uint8_t>(word);
    Fill += 4;
    if (Fill >= WRITE_OUT_AT) WriteOut();
  }
  void WriteOut();

  PackIO& Io;
  std::uint64_t Accumulator = 0;  // the newest Bits bits are pending, below older garbage
  int Bits = 0;
  std::size_t Fill = 0;
  // 8 KB and room to zero-fill up to the next multiple of 16.
  std::array<std::uint8_t, 8192 + 16> Buffer{};
};

}  // namespace qob::pack
