/*
 * Converts between the archive format's recovery block and the counts a rebuild uses, checks a
 * decoded header against its place in the file, and picks the parity count the writer encodes.
 * Encoding and decoding both go through RecoveryBlock, whose DataBlocks field carries the sector
 * count and RecSectors the parity count.
 */
#include "operations/recovery/recovery_layout.h"

#include <algorithm>

#include "archive/format/block_constants.h"
#include "archive/format/recovery_block.h"
#include "codec/checksum/crc32.h"

namespace qob {

namespace {

// Thresholds of the automatic size.
constexpr std::int64_t SMALL_DATA = 50000;
constexpr std::int64_t MEDIUM_DATA = 500000;

}  // namespace

std::optional<std::array<std::uint8_t, 26>> EncodeRecoveryRecordHeader(std::uint32_t sectorCount,
                                                                       std::uint16_t paritySectors) {
  static_assert(RECOVERY_HEADER_SIZE == 26);
  // The size is checked before a block is built, so a count pair whose data would not fit the
  // 32-bit field yields nothing rather than a cut-off size.
  if (RecoveryDataSize(sectorCount, paritySectors) > UINT32_MAX) return std::nullopt;
  RecoveryBlock block;
  block.RecSectors = paritySectors;
  block.DataBlocks = sectorCount;
  const std::vector<std::uint8_t> bytes = EncodeRecoveryBlock(block);
  std::array<std::uint8_t, 26> header{};
  std::copy(bytes.begin(), bytes.end(), header.begin());
  return header;
}

std::optional<RecoveryRecordHeader> DecodeRecoveryRecordHeader(std::span<const std::uint8_t> bytes) {
  RecoveryBlock block;
  if (DecodeRecoveryBlock(bytes, block) != HEADER_OK) return std::nullopt;
  if (block.Version > RECOVERY_VERSION) return std::nullopt;
  // No parity sectors would leave nothing to rebuild from, and the group of a sector
  // is its index modulo the count.
  if (block.RecSectors == 0 || block.RecSectors > MAX_READ_PARITY_SECTORS) return std::nullopt;
  RecoveryRecordHeader header;
  header.DataSize = block.DataSize;
  header.Version = block.Version;
  header.ParitySectors = block.RecSectors;
  header.SectorCount = block.DataBlocks;
  return header;
}

bool RecordFitsAt(const RecoveryRecordHeader& header, std::int64_t position, std::int64_t fileLength) {
  if (position < 0 || fileLength < position) return false;
  // Example: a record at position 1000 must count (1000 + 511) / 512 = 2 sectors; a header with
  // any other count does not protect this file.
  if (static_cast<std::int64_t>(header.SectorCount) != SectorsCovering(position)) return false;
  if (header.DataSize != RecoveryDataSize(header.SectorCount, header.ParitySectors)) return false;
  // Header and data must end at or before the end of the file; bytes after the record are allowed.
  return static_cast<std::int64_t>(RECOVERY_HEADER_SIZE) + header.DataSize <= fileLength - position;
}

std::uint16_t SectorChecksum(std::span<const std::uint8_t, PROTECTED_SECTOR_SIZE> sector) {
  return static_cast<std::uint16_t>(Crc32Update(CRC32_START, sector.data(), sector.size()));
}

int ParitySectorCount(int requested, std::int64_t dataSize) {
  int count = requested;
  // Example: requested 0 with 120000 bytes is not below 50000 but is below 500000, so the count is
  // 4.
  if (count <= 0) count = dataSize < SMALL_DATA ? 2 : dataSize < MEDIUM_DATA ? 4 : 8;
  std::int64_t size = std::max<std::int64_t>(dataSize, 0);
  // Example: 3 requested for 1000 bytes gives 3 x 512 = 1536 > 1000, so the count becomes 1000 /
  // 512 + 1 = 2. A negative size counts as 0 and gives 1.
  if (static_cast<std::int64_t>(count) * static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE) > size)
    count = static_cast<int>(std::min<std::int64_t>(
        size / static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE) + 1, MAX_WRITTEN_PARITY_SECTORS));
  return std::min(count, MAX_WRITTEN_PARITY_SECTORS);
}

}  // namespace qob
