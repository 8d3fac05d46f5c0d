/*
 * Turns the accumulated bits into bytes and hands them to PackIO.
 */
#include "codec/pack/bit_writer.h"

#include <cstring>

namespace qob::pack {

void BitWriter::AlignAndWriteOut() {
  if (Bits % 8 != 0) Put(0, 8 - Bits % 8);
  while (Bits > 0) {
    Bits -= 8;
    Buffer[Fill++] = static_cast<std::uint8_t>(Accumulator >> Bits);
  }
  WriteOut();
}

void BitWriter::WriteOut() {
  if (Fill == 0) return;
  // Bytes up to the next multiple of 16 are zeroed, but only Fill bytes are handed over.
  const std::size_t padded = (Fill + 15) & ~std::size_t{15};
  std::memset(Buffer.data() + Fill, 0, padded - Fill);
  Io.WritePacked(Buffer.data(), Fill);
  Fill = 0;
}

}  // namespace qob::pack
