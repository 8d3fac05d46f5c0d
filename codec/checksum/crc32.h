#pragma once
// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320): the file checksum of the
// archive format, the source of header checksums, and a fixed mixing table of the
// ciphers and the compressor's hashes.
//
// The update applies no inversion itself: callers start from CRC32_START and store the
// complement of the running value (so "abc" gives 0x352441C2).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qob {

inline constexpr std::uint32_t CRC32_START = 0xFFFFFFFF;

// The 256-entry table, built at compile time.
const std::array<std::uint32_t, 256>& Crc32Table();

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t size);

// The complemented CRC of a whole buffer: the value a header stores.
inline std::uint32_t Crc32(const void* data, std::size_t size) {
  return ~Crc32Update(CRC32_START, data, size);
}
inline std::uint32_t Crc32(std::string_view text) { return Crc32(text.data(), text.size()); }

}  // namespace qob
