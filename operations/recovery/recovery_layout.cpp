#include "operations/recovery/recovery_layout.h"

#include <algorithm>

#include "archive/format/block_constants.h"
#include "archive/format/header_checksum.h"
#include "archive/format/recovery_block.h"
#include "codec/checksum/crc32.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

constexpr std::uint16_t RECOVERY_FLAGS = SKIP_IF_UNKNOWN | LONG_BLOCK;
constexpr std::uint64_t CHECKSUM_BYTES = 2;

// Thresholds of the automatic size.
constexpr std::int64_t SMALL_DATA = 50000;
constexpr std::int64_t MEDIUM_DATA = 500000;

std::uint64_t RecordDataSize(std::uint64_t sectorCount, std::uint64_t paritySectors) {
  return CHECKSUM_BYTES * sectorCount + paritySectors * PROTECTED_SECTOR_SIZE;
}

}  // namespace

std::optional<std::array<std::uint8_t, 26>> EncodeRecoveryRecordHeader(std::uint32_t sectorCount,
                                                                       std::uint16_t paritySectors) {
  static_assert(RECOVERY_HEADER_SIZE == 26);
  std::uint64_t dataSize = RecordDataSize(sectorCount, paritySectors);
  if (dataSize > UINT32_MAX) return std::nullopt;

  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.U16(0);  // the checksum, filled in below
  writer.U8(BLOCK_RECOVERY);
  writer.U16(RECOVERY_FLAGS);
  writer.U16(static_cast<std::uint16_t>(RECOVERY_HEADER_SIZE));
  writer.U32(static_cast<std::uint32_t>(dataSize));
  writer.U8(RECOVERY_VERSION);
  writer.U16(paritySectors);
  writer.U32(sectorCount);
  writer.Bytes(RECOVERY_MARK);
  StoreHeaderChecksum(bytes, RECOVERY_HEADER_SIZE);

  std::array<std::uint8_t, 26> header{};
  std::copy(bytes.begin(), bytes.end(), header.begin());
  return header;
}

std::optional<RecoveryRecordHeader> DecodeRecoveryRecordHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < RECOVERY_HEADER_SIZE) return std::nullopt;
  ByteReader reader(bytes.first(RECOVERY_HEADER_SIZE));
  std::uint16_t storedChecksum = reader.U16();
  std::uint8_t type = reader.U8();
  reader.Skip(2 + 2);  // flags and header size: the checksum covers them
  RecoveryRecordHeader header;
  header.DataSize = reader.U32();
  header.Version = reader.U8();
  header.ParitySectors = reader.U16();
  header.SectorCount = reader.U32();
  auto mark = reader.Take(RECOVERY_MARK.size());
  if (!reader.Ok() || type != BLOCK_RECOVERY) return std::nullopt;
  if (!std::equal(mark.begin(), mark.end(), RECOVERY_MARK.begin(), RECOVERY_MARK.end())) return std::nullopt;
  if (HeaderChecksum(bytes.subspan(2, RECOVERY_HEADER_SIZE - 2)) != storedChecksum) return std::nullopt;
  if (header.Version > RECOVERY_VERSION) return std::nullopt;
  // No parity sectors would leave nothing to rebuild from, and the group of a sector
  // is its index modulo the count.
  if (header.ParitySectors == 0 || header.ParitySectors > MAX_READ_PARITY_SECTORS) return std::nullopt;
  return header;
}

bool RecordFitsAt(const RecoveryRecordHeader& header, std::int64_t position, std::int64_t fileLength) {
  if (position < 0 || fileLength < position) return false;
  if (static_cast<std::int64_t>(header.SectorCount) != SectorsCovering(position)) return false;
  if (header.DataSize != RecordDataSize(header.SectorCount, header.ParitySectors)) return false;
  return static_cast<std::int64_t>(RECOVERY_HEADER_SIZE) + header.DataSize <= fileLength - position;
}

std::uint16_t SectorChecksum(std::span<const std::uint8_t, PROTECTED_SECTOR_SIZE> sector) {
  return static_cast<std::uint16_t>(Crc32Update(CRC32_START, sector.data(), sector.size()));
}

int ParitySectorCount(int requested, std::int64_t dataSize) {
  int count = requested;
  if (count <= 0) count = dataSize < SMALL_DATA ? 2 : dataSize < MEDIUM_DATA ? 4 : 8;
  std::int64_t size = std::max<std::int64_t>(dataSize, 0);
  if (static_cast<std::int64_t>(count) * static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE) > size)
    count = static_cast<int>(std::min<std::int64_t>(
        size / static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE) + 1, MAX_WRITTEN_PARITY_SECTORS));
  return std::min(count, MAX_WRITTEN_PARITY_SECTORS);
}

}  // namespace qob
