/*
 * Reads the area that ends at areaEnd in runs of up to SECTORS_PER_RUN sectors into one buffer.
 * Each NextRun call advances NextPosition, and the run fields describe the run read last.
 * ReadExactlyAt treats any short read as a file that changed and raises a fatal read error.
 */
#include "operations/recovery/sector_reader.h"

#include <algorithm>
#include <cerrno>

namespace qob {

SectorReader::SectorReader(File& file, std::int64_t areaEnd)
    : Source(file), AreaEnd(areaEnd), Buffer(SECTORS_PER_RUN * PROTECTED_SECTOR_SIZE) {}

bool SectorReader::NextRun() {
  Source.Op().CheckUserBreak();
  if (NextPosition >= AreaEnd) return false;
  RunFirstSector = NextPosition / static_cast<std::int64_t>(PROTECTED_SECTOR_SIZE);
  RunBytes = static_cast<std::size_t>(std::min<std::int64_t>(AreaEnd - NextPosition, Buffer.size()));
  RunSectors = (RunBytes + PROTECTED_SECTOR_SIZE - 1) / PROTECTED_SECTOR_SIZE;
  // Zeroing the buffer past the bytes read pads a short last sector, so checksums and parity
  // always see full sectors.
  std::fill(Buffer.begin() + static_cast<std::ptrdiff_t>(RunBytes), Buffer.end(), 0);
  ReadExactlyAt(Source, NextPosition, Buffer.data(), RunBytes);
  NextPosition += static_cast<std::int64_t>(RunBytes);
  return true;
}

std::size_t SectorReader::BytesInSector(std::size_t index) const {
  std::size_t start = index * PROTECTED_SECTOR_SIZE;
  return std::min(PROTECTED_SECTOR_SIZE, RunBytes - start);
}

void ReadExactlyAt(File& file, std::int64_t position, void* buffer, std::size_t count) {
  file.Seek(position, SEEK_FROM_START);
  std::size_t got = file.Read(buffer, count);
  if (got == count) return;
  // The file ended inside an area that was measured on it: it changed under us.
  errno = EIO;
  file.Op().RaiseError(ErrorKind::Read, EXIT_FATAL);
}

}  // namespace qob
