#include "operations/recovery/recover_sectors.h"

#include <array>
#include <vector>

#include "archive/reader/archive.h"
#include "core/bytes/little_endian.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/recovery/record_search.h"
#include "operations/recovery/sector_reader.h"

namespace qob {

namespace {

using Sector = std::array<std::uint8_t, PROTECTED_SECTOR_SIZE>;

std::uint16_t ChecksumOf(const Sector& sector) {
  return SectorChecksum(std::span<const std::uint8_t, PROTECTED_SECTOR_SIZE>(sector));
}

// The masks: for each group, the XOR of its sectors as read and of its stored parity
// sector. A group with one damaged sector then holds the XOR of that sector's damaged
// and correct contents; a group with none holds zeros.
std::vector<std::uint8_t> BuildMasks(Archive& damaged, const FoundRecoveryRecord& record) {
  const std::size_t groups = record.Header.ParitySectors;
  std::vector<std::uint8_t> masks(groups * PROTECTED_SECTOR_SIZE, 0);
  SectorReader reader(damaged, record.Position);
  while (reader.NextRun()) {
    for (std::size_t s = 0; s < reader.SectorsInRun(); ++s) {
      auto index = static_cast<std::uint64_t>(reader.FirstSector()) + s;
      std::uint8_t* mask = masks.data() + (index % groups) * PROTECTED_SECTOR_SIZE;
      auto sector = reader.Sector(s);
      for (std::size_t b = 0; b < PROTECTED_SECTOR_SIZE; ++b) mask[b] ^= sector[b];
    }
  }
  std::vector<std::uint8_t> parity(masks.size());
  std::int64_t parityAt = record.Position + static_cast<std::int64_t>(RECOVERY_HEADER_SIZE) +
                          2 * static_cast<std::int64_t>(record.Header.SectorCount);
  ReadExactlyAt(damaged, parityAt, parity.data(), parity.size());
  for (std::size_t b = 0; b < masks.size(); ++b) masks[b] ^= parity[b];
  return masks;
}

// The three rebuild attempts, each from the sector as read: the whole mask; the mask
// byte by byte from the first byte on; the same from the last byte back. The first form
// that matches the stored checksum is returned. The byte-by-byte forms rebuild a sector
// whose group has a second damaged sector, as long as the two damages lie in different
// parts of the sector.
std::optional<Sector> Rebuild(const Sector& asRead, const std::uint8_t* mask, std::uint16_t stored) {
  Sector attempt = asRead;
  for (std::size_t b = 0; b < PROTECTED_SECTOR_SIZE; ++b) attempt[b] ^= mask[b];
  if (ChecksumOf(attempt) == stored) return attempt;

  attempt = asRead;
  for (std::size_t b = 0; b < PROTECTED_SECTOR_SIZE; ++b) {
    attempt[b] ^= mask[b];
    if (mask[b] != 0 && ChecksumOf(attempt) == stored) return attempt;
  }
  attempt = asRead;
  for (std::size_t b = PROTECTED_SECTOR_SIZE; b-- > 0;) {
    attempt[b] ^= mask[b];
    if (mask[b] != 0 && ChecksumOf(attempt) == stored) return attempt;
  }
  return std::nullopt;
}

}  // namespace

RecoverSectorsResult RecoverSectors(Operation& op, Archive& damaged, File& output) {
  UserInterface& ui = op.Ui();
  ui.ShowOperationText(LoadText(TXT_SEARCHING_RECOVERY_RECORD));
  std::optional<FoundRecoveryRecord> record = FindRecoveryRecord(damaged);
  if (!record) {
    ui.ShowOperationText(LoadText(TXT_RECOVERY_RECORD_NOT_FOUND));
    damaged.Seek(0, SEEK_FROM_START);
    return RECOVERY_RECORD_NOT_FOUND;
  }
  ui.ShowOperationText(LoadText(TXT_RECOVERY_RECORD_FOUND));

  const std::vector<std::uint8_t> masks = BuildMasks(damaged, *record);
  const std::size_t groups = record->Header.ParitySectors;
  const std::int64_t checksumsAt = record->Position + static_cast<std::int64_t>(RECOVERY_HEADER_SIZE);
  std::array<std::uint8_t, 2 * SECTORS_PER_RUN> stored{};
  // A run is written in one piece: the sectors as read, with the rebuilt ones in place.
  std::vector<std::uint8_t> repaired;
  repaired.reserve(SECTORS_PER_RUN * PROTECTED_SECTOR_SIZE);
  unsigned failures = 0;

  SectorReader reader(damaged, record->Position);
  while (reader.NextRun()) {
    ReadExactlyAt(damaged, checksumsAt + 2 * reader.FirstSector(), stored.data(), 2 * reader.SectorsInRun());
    repaired.clear();
    for (std::size_t s = 0; s < reader.SectorsInRun(); ++s) {
      Sector sector;
      auto read = reader.Sector(s);
      std::copy(read.begin(), read.end(), sector.begin());
      std::uint16_t expected = LoadLE16(stored.data() + 2 * s);
      if (ChecksumOf(sector) != expected) {
        std::int64_t index = reader.FirstSector() + static_cast<std::int64_t>(s);
        std::int64_t offset = index * static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE);
        ui.ShowOperationText(Text(
            TXT_SECTOR_DAMAGED, {index, offset, offset + static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE)}));
        const std::uint8_t* mask =
            masks.data() + (static_cast<std::uint64_t>(index) % groups) * PROTECTED_SECTOR_SIZE;
        if (std::optional<Sector> rebuilt = Rebuild(sector, mask, expected)) {
          sector = *rebuilt;
          ui.ShowOperationText(LoadText(TXT_SECTOR_RECOVERED));
        } else {
          op.Warn(LoadText(TXT_CANNOT_RECOVER_SECTOR), EXIT_CRC);
          ++failures;
        }
      }
      repaired.insert(repaired.end(), sector.begin(),
                      sector.begin() + static_cast<std::ptrdiff_t>(reader.BytesInSector(s)));
    }
    output.Write(repaired.data(), repaired.size());
  }

  damaged.Seek(record->Position, SEEK_FROM_START);
  CopyData(damaged, output, COPY_TO_END);
  damaged.Seek(0, SEEK_FROM_START);
  return failures > 0 ? SECTORS_NOT_ALL_RECOVERED : SECTORS_ALL_GOOD;
}

}  // namespace qob
