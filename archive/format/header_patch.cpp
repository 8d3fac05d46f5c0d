/*
 * Overwrites single fields of encoded headers at fixed offsets and re-stores a file header's
 * checksum. It reads the flags and name size from the bytes themselves, not from a decoded record.
 * So PatchFilePackSize and FileHeaderCoveredEnd both follow whatever LHD_LARGE the stored flags
 * show when they are called.
 */
#include "archive/format/header_patch.h"

#include <cassert>

#include "archive/format/block_constants.h"
#include "archive/format/file_header.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

// Offsets of the fields that are patched, in the layout of block_header.h and file_header.h.
constexpr std::size_t FLAGS_OFFSET = 3;
constexpr std::size_t FILE_PACK_SIZE_OFFSET = 7;
constexpr std::size_t FILE_NAME_SIZE_OFFSET = 26;
// The high half directly follows the short fixed part, so it starts at FILE_HEADER_SIZE.
constexpr std::size_t FILE_PACK_SIZE_HIGH_OFFSET = FILE_HEADER_SIZE;

std::uint16_t FlagsIn(std::span<const std::uint8_t> header) {
  return LoadLE16(header.data() + FLAGS_OFFSET);
}

}  // namespace

void PatchBlockFlags(std::span<std::uint8_t> header, std::uint16_t flags) {
  assert(header.size() >= BLOCK_HEADER_SIZE);
  StoreLE16(header.data() + FLAGS_OFFSET, flags);
}

void PatchFilePackSize(std::span<std::uint8_t> header, std::uint64_t packSize) {
  const std::uint16_t flags = FlagsIn(header);
  assert(header.size() >= FileHeaderFixedSize(flags));
  StoreLE32(header.data() + FILE_PACK_SIZE_OFFSET, static_cast<std::uint32_t>(packSize));
  if (flags & LHD_LARGE)
    StoreLE32(header.data() + FILE_PACK_SIZE_HIGH_OFFSET, static_cast<std::uint32_t>(packSize >> 32));
}

std::size_t FileHeaderCoveredEnd(std::span<const std::uint8_t> header) {
  assert(header.size() >= FILE_HEADER_SIZE);
  // For flags without LHD_LARGE and a stored name size of 10, the covered part ends at 32 + 10 =
  // 42.
  return FileHeaderFixedSize(FlagsIn(header)) + LoadLE16(header.data() + FILE_NAME_SIZE_OFFSET);
}

std::uint16_t PatchFileHeaderChecksum(std::span<std::uint8_t> header) {
  const std::size_t coveredEnd = FileHeaderCoveredEnd(header);
  assert(header.size() >= coveredEnd);
  return StoreHeaderChecksum(header, coveredEnd);
}

}  // namespace qob
