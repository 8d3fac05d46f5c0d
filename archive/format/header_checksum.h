#pragma once
// The header checksum: the low 16 bits of the complemented CRC-32 over the covered
// bytes, which run from offset 2 of a header to the end of its fixed part (a file
// header's name included). Embedded comment blocks are never covered: they carry their
// own checksum.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qob {

// The checksum of the covered bytes themselves.
std::uint16_t HeaderChecksum(std::span<const std::uint8_t> covered);
inline std::uint16_t HeaderChecksum(std::string_view covered) {
  return HeaderChecksum({reinterpret_cast<const std::uint8_t*>(covered.data()), covered.size()});
}

// The checksum of a header whose covered part ends at coveredEnd (offsets 2 to
// coveredEnd). The caller has checked that the header is at least coveredEnd long.
std::uint16_t ComputeHeaderChecksum(std::span<const std::uint8_t> header, std::size_t coveredEnd);

// Whether the value stored at offset 0 matches ComputeHeaderChecksum.
bool HeaderChecksumMatches(std::span<const std::uint8_t> header, std::size_t coveredEnd);

// Puts the checksum of header[2, coveredEnd) into header[0, 2); returns the value.
std::uint16_t StoreHeaderChecksum(std::span<std::uint8_t> header, std::size_t coveredEnd);

}  // namespace qob
