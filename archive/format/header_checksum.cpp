/*
 * Computes, checks and stores the 16-bit header checksum. The three whole-header helpers all go
 * through ComputeHeaderChecksum, which skips the two stored checksum bytes.
 */
#include "archive/format/header_checksum.h"

#include "codec/checksum/crc32.h"
#include "core/bytes/little_endian.h"

namespace qob {

std::uint16_t HeaderChecksum(std::span<const std::uint8_t> covered) {
  return static_cast<std::uint16_t>(Crc32(covered.data(), covered.size()) & 0xFFFF);
}

std::uint16_t ComputeHeaderChecksum(std::span<const std::uint8_t> header, std::size_t coveredEnd) {
  // For coveredEnd 32, the CRC runs over offsets 2 to 31, which is 30 bytes.
  return HeaderChecksum(header.subspan(2, coveredEnd - 2));
}

bool HeaderChecksumMatches(std::span<const std::uint8_t> header, std::size_t coveredEnd) {
  return LoadLE16(header.data()) == ComputeHeaderChecksum(header, coveredEnd);
}

std::uint16_t StoreHeaderChecksum(std::span<std::uint8_t> header, std::size_t coveredEnd) {
  std::uint16_t checksum = ComputeHeaderChecksum(header, coveredEnd);
  StoreLE16(header.data(), checksum);
  return checksum;
}

}  // namespace qob
