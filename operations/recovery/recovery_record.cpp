#include "operations/recovery/recovery_record.h"

#include <array>
#include <cerrno>
#include <optional>
#include <vector>

#include "archive/reader/archive.h"
#include "core/bytes/little_endian.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/recovery/recovery_layout.h"
#include "operations/recovery/sector_reader.h"

namespace qob {

namespace {

// Sets the recovery flag in the archive header in place. Only the 13 fixed bytes are
// rewritten: an embedded archive comment stays as it is, and the header checksum does
// not cover it.
void MarkArchiveProtected(Operation& op, Archive& archive) {
  std::array<std::uint8_t, MARKER_SIZE + ARCHIVE_HEADER_SIZE> head{};
  ReadExactlyAt(archive, archive.SfxSize, head.data(), head.size());
  const std::span<const std::uint8_t> bytes(head);
  BlockHeader block;
  ArchiveHeader onDisk;
  if (!IsMarkerBlock(bytes) || !ReadBlockFields(bytes.subspan(MARKER_SIZE), block) ||
      block.HeadType != BLOCK_ARCHIVE || !ReadArchiveHeaderFields(bytes.subspan(MARKER_SIZE), onDisk)) {
    // The writer hands over archives it has just written; anything else here would be
    // overwritten blindly.
    op.ReportForArchive(LoadText(TXT_UNKNOWN_FORMAT));
    op.StopOperation(EXIT_FATAL);
  }
  // The header as it stands on the disk, with the recovery flag added.
  onDisk.Flags |= MHD_PROTECT;
  archive.MainHeader = onDisk;
  archive.RewriteArchiveHeader();
  archive.HasRecoveryRecord = true;
}

std::array<std::uint8_t, 26> RecordHeaderFor(Archive& archive, std::int64_t sectorCount,
                                             std::uint16_t paritySectors) {
  std::optional<std::array<std::uint8_t, 26>> header;
  if (sectorCount <= UINT32_MAX)
    header = EncodeRecoveryRecordHeader(static_cast<std::uint32_t>(sectorCount), paritySectors);
  if (!header) {
    // More sectors than the record's 32-bit fields can describe.
    errno = EFBIG;
    archive.Op().RaiseError(ErrorKind::Write, EXIT_WRITE);
  }
  return *header;
}

void WriteRecordHeader(Archive& archive, std::int64_t position, std::int64_t sectorCount,
                       std::uint16_t paritySectors) {
  std::array<std::uint8_t, 26> header = RecordHeaderFor(archive, sectorCount, paritySectors);
  archive.Seek(position, SEEK_FROM_START);
  archive.Write(header.data(), header.size());
}

}  // namespace

std::int32_t RecoverySectorsForVolumes(std::int32_t recoverySectors, std::int64_t volumeSize) {
  return recoverySectors < 0 ? ParitySectorCount(-1, volumeSize) : recoverySectors;
}

void AddRecoveryRecord(Operation& op, Archive& archive, std::int32_t recoverySectors) {
  if (recoverySectors == 0) return;
  op.Ui().ShowOperationText(LoadText(TXT_ADDING_RECOVERY));

  // Setting the flag rewrites bytes before the end, never the length.
  const std::int64_t protectedEnd = archive.Length();
  const int paritySectors = ParitySectorCount(recoverySectors, protectedEnd);
  const auto parityCount = static_cast<std::size_t>(paritySectors);
  // An archive too large for the record is refused before anything is appended.
  RecordHeaderFor(archive, SectorsCovering(protectedEnd), static_cast<std::uint16_t>(paritySectors));
  MarkArchiveProtected(op, archive);

  // The header goes first with no sectors counted; the checksums follow it run by run
  // while the archive before it is read, and the header is rewritten with the final
  // count at the end.
  WriteRecordHeader(archive, protectedEnd, 0, static_cast<std::uint16_t>(paritySectors));
  std::int64_t appendAt = protectedEnd + static_cast<std::int64_t>(RECOVERY_HEADER_SIZE);

  std::vector<std::uint8_t> parity(parityCount * PROTECTED_SECTOR_SIZE, 0);
  std::vector<std::uint8_t> checksums;
  checksums.reserve(2 * SECTORS_PER_RUN);
  std::int64_t sectorCount = 0;
  SectorReader reader(archive, protectedEnd);
  while (reader.NextRun()) {
    checksums.clear();
    ByteWriter writer(checksums);
    for (std::size_t s = 0; s < reader.SectorsInRun(); ++s) {
      auto sector = reader.Sector(s);
      auto index = static_cast<std::uint64_t>(reader.FirstSector()) + s;
      std::uint8_t* group = parity.data() + (index % parityCount) * PROTECTED_SECTOR_SIZE;
      for (std::size_t b = 0; b < PROTECTED_SECTOR_SIZE; ++b) group[b] ^= sector[b];
      writer.U16(SectorChecksum(sector));
      ++sectorCount;
    }
    archive.Seek(appendAt, SEEK_FROM_START);
    archive.Write(checksums.data(), checksums.size());
    appendAt += static_cast<std::int64_t>(checksums.size());
  }

  WriteRecordHeader(archive, protectedEnd, sectorCount, static_cast<std::uint16_t>(paritySectors));
  archive.Seek(appendAt, SEEK_FROM_START);
  archive.Write(parity.data(), parity.size());
}

}  // namespace qob
