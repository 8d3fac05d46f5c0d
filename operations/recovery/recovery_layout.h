#pragma once
// The recovery record as it lies at the end of an archive: a 26-byte block header
// (type 0x78), the 16-bit checksum of every protected 512-byte sector, then N parity
// sectors. The block's data size covers both the checksums and the parity sectors, so
// the record ends where the file ends and a reader that walks the blocks finds the end
// of the archive right behind it.
//
// The block header's bytes are the archive format's; this module adds what a rebuild
// needs on top: counts that fit the file, so that nothing sends the rebuild outside the
// record or the file.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace qob {

inline constexpr std::size_t PROTECTED_SECTOR_SIZE = 512;
// The writer never makes more parity sectors than this; a reader accepts up to the
// larger count, which older writers used.
inline constexpr int MAX_WRITTEN_PARITY_SECTORS = 8;
inline constexpr int MAX_READ_PARITY_SECTORS = 32;

struct RecoveryRecordHeader {
  std::uint16_t ParitySectors = 0;  // N
  std::uint32_t SectorCount = 0;    // protected sectors, the last one possibly short
  std::uint32_t DataSize = 0;       // 2 x SectorCount + N x 512
  std::uint8_t Version = 0;
};

// The 26 header bytes with the data size derived from the counts. Empty when the data
// size would not fit its 32-bit field (an archive beyond what a record can protect).
std::optional<std::array<std::uint8_t, 26>> EncodeRecoveryRecordHeader(std::uint32_t sectorCount,
                                                                       std::uint16_t paritySectors);

// The header at bytes[0, 26) when it is a recovery block this program can use: type
// 0x78, "Protect!", a matching header checksum, version 20 or below and 1 to 32 parity
// sectors. The counts are not yet checked against the file (RecordFitsAt does that).
std::optional<RecoveryRecordHeader> DecodeRecoveryRecordHeader(std::span<const std::uint8_t> bytes);

// Whether a record found at `position` of a file of `fileLength` bytes can be the one
// that protects [0, position): its sector count covers exactly that area, its data size
// is the checksums plus the parity sectors, and that data lies inside the file.
bool RecordFitsAt(const RecoveryRecordHeader& header, std::int64_t position, std::int64_t fileLength);

// The checksum stored for a sector: the low 16 bits of the CRC-32 of its 512 bytes (a
// short last sector padded with zeros), started from 0xFFFFFFFF and not complemented.
std::uint16_t SectorChecksum(std::span<const std::uint8_t, PROTECTED_SECTOR_SIZE> sector);

// The parity sector count for `dataSize` protected bytes: `requested` when above 0,
// otherwise (automatic) 2 below 50000 bytes, 4 below 500000, else 8. No more sectors
// than the data fills (size / 512 + 1 when N x 512 would exceed it) and at most 8.
int ParitySectorCount(int requested, std::int64_t dataSize);

// The number of 512-byte sectors that cover `size` bytes.
inline std::int64_t SectorsCovering(std::int64_t size) {
  return (size + static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE) - 1) /
         static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE);
}

}  // namespace qob
