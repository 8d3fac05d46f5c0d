#pragma once
// The 16-bit checksum of old-format archives: each byte is added to the sum, then the
// sum is rotated left by one within 16 bits. Old file headers store it for the unpacked
// data, and the codec keeps it instead of the CRC-32 when it reads or writes such an
// archive.
//
// Like the CRC-32 update, the function continues a running value: an old-format file
// starts from CHECKSUM16_START and the final value is compared as it is, uncomplemented.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qob {

inline constexpr std::uint16_t CHECKSUM16_START = 0;

std::uint16_t Checksum16Update(std::uint16_t sum, const void* data, std::size_t size);

inline std::uint16_t Checksum16(const void* data, std::size_t size) {
  return Checksum16Update(CHECKSUM16_START, data, size);
}
inline std::uint16_t Checksum16(std::string_view text) {
  return Checksum16(text.data(), text.size());
}

}  // namespace qob
