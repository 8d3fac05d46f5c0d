#include "formats/zip/zip_offset_adjust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <vector>

#include "core/bytes/little_endian.h"
#include "formats/zip/zip_records.h"

namespace qob {

namespace {

// Where a field is patched, and its width.
struct Patch {
  std::int64_t Position;
  int Width;  // 4 or 8
  std::uint64_t Value;
};

bool ReadAt(int handle, std::int64_t position, void* buffer, std::size_t size) {
  return position >= 0 && ::pread(handle, buffer, size, position) == static_cast<ssize_t>(size);
}

std::uint64_t Load64(const std::uint8_t* p) {
  return LoadLE32(p) | static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32;
}

// The end record libzip wrote: its comment runs to the end of the file.
std::int64_t FindEnd(int handle, std::int64_t size) {
  std::vector<std::uint8_t> tail(
      static_cast<std::size_t>(std::min<std::int64_t>(size, ZIP_END_SIZE + 0xFFFF)));
  const std::int64_t start = size - static_cast<std::int64_t>(tail.size());
  if (!ReadAt(handle, start, tail.data(), tail.size())) return -1;
  for (std::size_t i = tail.size() - ZIP_END_SIZE + 1; i-- > 0;) {
    if (LoadLE32(tail.data() + i) != ZIP_END_SIGNATURE) continue;
    if (i + ZIP_END_SIZE + LoadLE16(tail.data() + i + 20) == tail.size())
      return start + static_cast<std::int64_t>(i);
  }
  return -1;
}

// The offset of the local header in the Zip64 field of a central header's extra field,
// where the 32-bit field holds the mark: after the sizes that are marked too.
std::int64_t Zip64OffsetPosition(const std::vector<std::uint8_t>& extra, std::int64_t extraStart,
                                 const ZipEntryHeader& header) {
  std::size_t at = 0;
  while (at + 4 <= extra.size()) {
    const std::uint16_t id = LoadLE16(extra.data() + at);
    const std::uint16_t length = LoadLE16(extra.data() + at + 2);
    if (at + 4 + length > extra.size()) break;
    if (id == 0x0001) {
      std::size_t field = 0;
      if (header.UnpackedSize == ZIP64_MARK) field += 8;
      if (header.PackedSize == ZIP64_MARK) field += 8;
      if (field + 8 > length) return -1;
      return extraStart + static_cast<std::int64_t>(at + 4 + field);
    }
    at += 4 + length;
  }
  return -1;
}

}  // namespace

bool AdjustZipOffsets(int handle, std::int64_t dataStart) {
  struct stat st;
  if (dataStart <= 0 || fstat(handle, &st) != 0) return dataStart == 0;
  const std::int64_t end = FindEnd(handle, st.st_size);
  std::array<std::uint8_t, ZIP_END_SIZE> endBytes{};
  ZipEndRecord record;
  if (end < 0 || !ReadAt(handle, end, endBytes.data(), endBytes.size()) ||
      !DecodeZipEndRecord(endBytes, record))
    return false;
  const auto shift = static_cast<std::uint64_t>(dataStart);
  std::vector<Patch> patches;
  const auto add = [&](std::int64_t position, int width, std::uint64_t stored) {
    const std::uint64_t value = stored + shift;
    if (width == 4 && value >= ZIP64_MARK) return false;
    patches.push_back({position, width, value});
    return true;
  };

  if (NeedsZip64End(record)) {
    std::array<std::uint8_t, ZIP64_LOCATOR_SIZE> locator{};
    std::array<std::uint8_t, ZIP64_END_SIZE> zip64{};
    const std::int64_t locatorAt = end - static_cast<std::int64_t>(ZIP64_LOCATOR_SIZE);
    if (!ReadAt(handle, locatorAt, locator.data(), locator.size())) return false;
    const auto zip64At = DecodeZip64Locator(locator);
    if (!zip64At) return false;
    const auto zip64Position = static_cast<std::int64_t>(*zip64At + shift);
    if (!ReadAt(handle, zip64Position, zip64.data(), zip64.size()) || !DecodeZip64EndRecord(zip64, record))
      return false;
    add(locatorAt + 8, 8, *zip64At);
    add(zip64Position + 48, 8, record.CentralOffset);
  }
  if (LoadLE32(endBytes.data() + 16) != ZIP64_MARK && !add(end + 16, 4, LoadLE32(endBytes.data() + 16)))
    return false;

  std::int64_t position = static_cast<std::int64_t>(record.CentralOffset + shift);
  for (std::uint64_t i = 0; i < record.Entries; ++i) {
    std::array<std::uint8_t, ZIP_CENTRAL_SIZE> bytes{};
    ZipEntryHeader header;
    if (!ReadAt(handle, position, bytes.data(), bytes.size()) ||
        ZipSignatureOf(bytes) != ZIP_CENTRAL_SIGNATURE || !DecodeZipCentralHeader(bytes, header))
      return false;
    const std::int64_t extraStart =
        position + static_cast<std::int64_t>(ZIP_CENTRAL_SIZE) + header.NameLength;
    if (header.LocalOffset == ZIP64_MARK) {
      std::vector<std::uint8_t> extra(header.ExtraLength);
      if (!ReadAt(handle, extraStart, extra.data(), extra.size())) return false;
      const std::int64_t at = Zip64OffsetPosition(extra, extraStart, header);
      std::array<std::uint8_t, 8> stored{};
      if (at < 0 || !ReadAt(handle, at, stored.data(), stored.size())) return false;
      add(at, 8, Load64(stored.data()));
    } else if (!add(position + 42, 4, header.LocalOffset)) {
      return false;
    }
    position = extraStart + header.ExtraLength + header.CommentLength;
  }

  for (const Patch& patch : patches) {
    std::array<std::uint8_t, 8> bytes{};
    StoreLE32(bytes.data(), static_cast<std::uint32_t>(patch.Value));
    StoreLE32(bytes.data() + 4, static_cast<std::uint32_t>(patch.Value >> 32));
    if (::pwrite(handle, bytes.data(), static_cast<std::size_t>(patch.Width), patch.Position) != patch.Width)
      return false;
  }
  return true;
}

}  // namespace qob
