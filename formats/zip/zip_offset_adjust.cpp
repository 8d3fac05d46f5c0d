/*
 * Finds and rewrites the offsets of ZIP data that sits behind other bytes in a file opened by
 * POSIX handle. Each operation starts from the end record at the file's end and reads the Zip64
 * locator and Zip64 end record only when the end record marks a field. It then walks the central
 * headers from the directory offset. Offsets are read "short by shift", so the file position of
 * any stored offset is that offset plus shift. AdjustZipOffsets computes every new value before
 * writing any, and ZipDataStart reuses ZipOffsetShortfall's shift to take the lowest local-header
 * position.
 */
#include "formats/zip/zip_offset_adjust.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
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
  // A short read counts as failure, and a negative position is refused before pread, so a shift
  // that pushes a position below 0 fails here.
  return position >= 0 && ::pread(handle, buffer, size, position) == static_cast<ssize_t>(size);
}

std::uint64_t Load64(const std::uint8_t* p) {
  return LoadLE32(p) | static_cast<std::uint64_t>(LoadLE32(p + 4)) << 32;
}

// The end record libzip wrote: its comment runs to the end of the file.
std::int64_t FindEnd(int handle, std::int64_t size) {
  // The record is 22 bytes plus at most 0xFFFF comment bytes, so this tail holds any end record; a
  // smaller file is read whole.
  std::vector<std::uint8_t> tail(
      static_cast<std::size_t>(std::min<std::int64_t>(size, ZIP_END_SIZE + 0xFFFF)));
  const std::int64_t start = size - static_cast<std::int64_t>(tail.size());
  if (!ReadAt(handle, start, tail.data(), tail.size())) return -1;
  // Scans backwards from the last place a whole record fits. A signature is accepted only when its
  // comment length, at byte 20, ends the record exactly at the file's end: a record at 978 with
  // comment length 0 matches a 1000-byte file.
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
      // Sizes precede the offset in the field, unpacked first, and only marked ones are present;
      // with both marked the offset sits 16 bytes in, and the field must be at least 24 long.
      if (header.UnpackedSize == ZIP64_MARK) field += 8;
      if (header.PackedSize == ZIP64_MARK) field += 8;
      if (field + 8 > length) return -1;
      return extraStart + static_cast<std::int64_t>(at + 4 + field);
    }
    at += 4 + length;
  }
  return -1;
}

// The end record and, when it leaves fields to one, the Zip64 end record, read with the
// offsets short of the file's positions by shift.
struct EndFacts {
  std::int64_t EndAt = -1;
  std::array<std::uint8_t, ZIP_END_SIZE> EndBytes{};
  ZipEndRecord Record;
  std::int64_t LocatorAt = -1;  // -1: no Zip64 records
  // The locator's raw value, kept so that AdjustZipOffsets can patch it; Zip64At is the file
  // position after adding shift.
  std::uint64_t Zip64Stored = 0;
  std::int64_t Zip64At = -1;
};

bool ReadEnd(int handle, std::int64_t shift, EndFacts& facts) {
  struct stat st;
  if (fstat(handle, &st) != 0) return false;
  facts.EndAt = FindEnd(handle, st.st_size);
  if (facts.EndAt < 0 || !ReadAt(handle, facts.EndAt, facts.EndBytes.data(), facts.EndBytes.size()) ||
      !DecodeZipEndRecord(facts.EndBytes, facts.Record))
    return false;
  if (!NeedsZip64End(facts.Record)) return true;
  std::array<std::uint8_t, ZIP64_LOCATOR_SIZE> locator{};
  std::array<std::uint8_t, ZIP64_END_SIZE> zip64{};
  // The locator must stand immediately before the end record.
  facts.LocatorAt = facts.EndAt - static_cast<std::int64_t>(ZIP64_LOCATOR_SIZE);
  if (!ReadAt(handle, facts.LocatorAt, locator.data(), locator.size())) return false;
  const auto stored = DecodeZip64Locator(locator);
  if (!stored || *stored > static_cast<std::uint64_t>(st.st_size)) return false;
  facts.Zip64Stored = *stored;
  facts.Zip64At = static_cast<std::int64_t>(*stored) + shift;
  // This overwrites Record's count, size and offset with the 64-bit values; the comment length
  // stays from the end record.
  return ReadAt(handle, facts.Zip64At, zip64.data(), zip64.size()) &&
         DecodeZip64EndRecord(zip64, facts.Record);
}

// Whether the directory, read with the offsets short by shift, is where the end record
// says: a central header there, or for an empty archive the end records themselves.
bool DirectoryFound(int handle, std::int64_t shift, const EndFacts& facts) {
  // The cap keeps adding shift from overflowing int64.
  if (facts.Record.CentralOffset > static_cast<std::uint64_t>(INT64_MAX / 2)) return false;
  const std::int64_t at = static_cast<std::int64_t>(facts.Record.CentralOffset) + shift;
  // With no entries there is no central header to check, so the directory offset must land on the
  // first end record.
  if (facts.Record.Entries == 0) return at == (facts.Zip64At >= 0 ? facts.Zip64At : facts.EndAt);
  std::array<std::uint8_t, 4> signature{};
  return ReadAt(handle, at, signature.data(), signature.size()) &&
         ZipSignatureOf(signature) == ZIP_CENTRAL_SIGNATURE;
}

}  // namespace

std::optional<std::int64_t> ZipOffsetShortfall(int handle, std::int64_t dataStart) {
  // The never-adjusted reading is tried first; when dataStart is 0 both tries are the same.
  for (const std::int64_t shift : {dataStart, std::int64_t{0}}) {
    EndFacts facts;
    if (ReadEnd(handle, shift, facts) && DirectoryFound(handle, shift, facts)) return shift;
  }
  return std::nullopt;
}

bool AdjustZipOffsets(int handle, std::int64_t shift) {
  if (shift == 0) return true;
  EndFacts facts;
  if (!ReadEnd(handle, shift, facts)) return false;
  std::vector<Patch> patches;
  // Refuses a value that falls below 0, or that would fill a 4-byte field with ZIP64_MARK or more:
  // stored 0xFFFF0000 plus shift 0x20000 gives 0x100010000 and fails.
  const auto add = [&](std::int64_t position, int width, std::uint64_t stored) {
    if (stored > static_cast<std::uint64_t>(INT64_MAX / 2)) return false;
    const std::int64_t value = static_cast<std::int64_t>(stored) + shift;
    if (value < 0 || (width == 4 && value >= static_cast<std::int64_t>(ZIP64_MARK))) return false;
    patches.push_back({position, width, static_cast<std::uint64_t>(value)});
    return true;
  };
  const ZipEndRecord& record = facts.Record;
  // The locator holds the Zip64 end record's offset at byte 8; that record holds the directory
  // offset at byte 48.
  if (facts.LocatorAt >= 0 &&
      (!add(facts.LocatorAt + 8, 8, facts.Zip64Stored) || !add(facts.Zip64At + 48, 8, record.CentralOffset)))
    return false;
  // Taken from the raw bytes because Record may now hold the Zip64 value; a marked field is left
  // alone, since the Zip64 record carries the real offset.
  const std::uint32_t endOffset = LoadLE32(facts.EndBytes.data() + 16);
  if (endOffset != ZIP64_MARK && !add(facts.EndAt + 16, 4, endOffset)) return false;

  if (record.CentralOffset > static_cast<std::uint64_t>(INT64_MAX / 2)) return false;
  std::int64_t position = static_cast<std::int64_t>(record.CentralOffset) + shift;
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
      if (at < 0 || !ReadAt(handle, at, stored.data(), stored.size()) || !add(at, 8, Load64(stored.data())))
        return false;
    } else if (!add(position + 42, 4, header.LocalOffset)) {
      return false;
    }
    // The next central header follows the fixed part, name, extra field and comment.
    position = extraStart + header.ExtraLength + header.CommentLength;
  }

  // Writing starts only after the whole walk succeeded, so any earlier false leaves the file as it
  // was.
  for (const Patch& patch : patches) {
    std::array<std::uint8_t, 8> bytes{};
    // The value goes out little-endian and only Width bytes are written; a 4-byte value was
    // already checked to fit.
    StoreLE32(bytes.data(), static_cast<std::uint32_t>(patch.Value));
    StoreLE32(bytes.data() + 4, static_cast<std::uint32_t>(patch.Value >> 32));
    if (::pwrite(handle, bytes.data(), static_cast<std::size_t>(patch.Width), patch.Position) != patch.Width)
      return false;
  }
  return true;
}

std::optional<std::int64_t> ZipDataStart(int handle, std::int64_t guess) {
  const std::optional<std::int64_t> shift = ZipOffsetShortfall(handle, guess);
  EndFacts facts;
  if (!shift || !ReadEnd(handle, *shift, facts)) return std::nullopt;
  std::int64_t position = static_cast<std::int64_t>(facts.Record.CentralOffset) + *shift;
  // Starting from the directory, or the Zip64 end record when earlier, gives an empty archive its
  // data start there.
  std::int64_t start = facts.Zip64At >= 0 ? std::min(position, facts.Zip64At) : position;
  for (std::uint64_t i = 0; i < facts.Record.Entries; ++i) {
    std::array<std::uint8_t, ZIP_CENTRAL_SIZE> bytes{};
    ZipEntryHeader header;
    if (!ReadAt(handle, position, bytes.data(), bytes.size()) ||
        ZipSignatureOf(bytes) != ZIP_CENTRAL_SIGNATURE || !DecodeZipCentralHeader(bytes, header))
      return std::nullopt;
    const std::int64_t extraStart =
        position + static_cast<std::int64_t>(ZIP_CENTRAL_SIZE) + header.NameLength;
    std::uint64_t local = header.LocalOffset;
    if (local == ZIP64_MARK) {
      std::vector<std::uint8_t> extra(header.ExtraLength);
      std::array<std::uint8_t, 8> stored{};
      const std::int64_t at = ReadAt(handle, extraStart, extra.data(), extra.size())
                                  ? Zip64OffsetPosition(extra, extraStart, header)
                                  : -1;
      if (at < 0 || !ReadAt(handle, at, stored.data(), stored.size())) return std::nullopt;
      local = Load64(stored.data());
    }
    if (local > static_cast<std::uint64_t>(INT64_MAX / 2)) return std::nullopt;
    // The lowest local-header file position over all entries is where the data begins.
    start = std::min(start, static_cast<std::int64_t>(local) + *shift);
    position = extraStart + header.ExtraLength + header.CommentLength;
  }
  return start >= 0 ? std::optional(start) : std::nullopt;
}

bool ReplaceZipComment(int handle, std::string_view comment) {
  struct stat st;
  // The comment must fit the record's 16-bit length field.
  if (fstat(handle, &st) != 0 || comment.size() > 0xFFFF) return false;
  const std::int64_t end = FindEnd(handle, st.st_size);
  if (end < 0) return false;
  std::array<std::uint8_t, 2> length{};
  StoreLE16(length.data(), static_cast<std::uint16_t>(comment.size()));
  const std::int64_t text = end + static_cast<std::int64_t>(ZIP_END_SIZE);
  // The length goes to byte 20 and the text right after the fixed record; truncating drops
  // whatever was left of a longer old comment.
  return ::pwrite(handle, length.data(), length.size(), end + 20) == 2 &&
         ::pwrite(handle, comment.data(), comment.size(), text) == static_cast<ssize_t>(comment.size()) &&
         ::ftruncate(handle, text + static_cast<off_t>(comment.size())) == 0;
}

}  // namespace qob
