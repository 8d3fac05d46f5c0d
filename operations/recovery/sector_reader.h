#pragma once
// Reads the protected area of an archive in runs of whole sectors, with one fixed
// buffer, so that an archive of any size is protected or repaired in bounded memory.

#include <cstdint>
#include <span>
#include <vector>

#include "core/file/file.h"
#include "operations/recovery/recovery_layout.h"

namespace qob {

// Sectors read per run, and so the checksums handled per run: 64 sectors of 512 bytes.
inline constexpr std::size_t SECTORS_PER_RUN = 64;

class SectorReader {
 public:
  // Reads [0, areaEnd) of file. The reads seek to where they need, so the caller may
  // move the file in between (to append or to read elsewhere).
  SectorReader(File& file, std::int64_t areaEnd);

  // The next run: false when the area is done. Each sector of the run is 512 bytes, the
  // last sector of the area padded with zeros. A file shorter than the area is a read
  // error that stops the operation, since the area was measured from the file itself.
  bool NextRun();

  std::int64_t FirstSector() const { return RunFirstSector; }
  std::size_t SectorsInRun() const { return RunSectors; }
  std::span<const std::uint8_t, PROTECTED_SECTOR_SIZE> Sector(std::size_t index) const {
    return std::span<const std::uint8_t, PROTECTED_SECTOR_SIZE>(Buffer.data() + index * PROTECTED_SECTOR_SIZE,
                                                                PROTECTED_SECTOR_SIZE);
  }
  // The bytes of the sector that lie in the area: 512, or fewer for the last sector.
  std::size_t BytesInSector(std::size_t index) const;

 private:
  File& Source;
  std::int64_t AreaEnd;
  std::int64_t NextPosition = 0;
  std::int64_t RunFirstSector = 0;
  std::size_t RunSectors = 0;
  std::size_t RunBytes = 0;
  std::vector<std::uint8_t> Buffer;
};

// Reads exactly count bytes at position, or stops the operation with the read error.
void ReadExactlyAt(File& file, std::int64_t position, void* buffer, std::size_t count);

}  // namespace qob
