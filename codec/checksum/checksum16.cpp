#include "codec/checksum/checksum16.h"

namespace qob {

std::uint16_t Checksum16Update(std::uint16_t sum, const void* data, std::size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  // Working in 32 bits and masking after each step keeps the carry of the addition and
  // the bit rotated out of position 15 from leaking into the next byte's sum.
  std::uint32_t s = sum;
  for (std::size_t i = 0; i < size; ++i) {
    s = (s + p[i]) & 0xFFFF;
    s = ((s << 1) | (s >> 15)) & 0xFFFF;
  }
  return static_cast<std::uint16_t>(s);
}

}  // namespace qob
