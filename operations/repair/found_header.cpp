/*
 * Takes a candidate file header apart from bytes found by the repair scan, then tests it against
 * ranges a writer could have produced. ReadFoundHeader parses the fixed part and the name, joins
 * the split 32-bit sizes and records whether the stored checksum agrees. CheckFoundHeader then
 * applies the plausibility ranges to the resulting record.
 */
#include "operations/repair/found_header.h"

#include "archive/format/block_constants.h"
#include "archive/format/file_header.h"
#include "archive/format/header_checksum.h"

namespace qob {

namespace {

constexpr std::uint8_t MIN_FOUND_VERSION = 15;
constexpr std::uint8_t MAX_FOUND_VERSION = 40;
constexpr std::uint8_t MAX_FOUND_METHOD = 0x38;  // "8"
constexpr std::uint8_t MAX_FOUND_HOST = 32;

}  // namespace

std::optional<FoundHeader> ReadFoundHeader(std::span<const std::uint8_t> bytes) {
  FoundHeader found;
  FileHeaderRecord& header = found.Record;
  // Rejected first, so that the name and sizes are only read from a block of file type.
  if (!ReadFileHeaderFixedPart(bytes, header) || header.HeadType != BLOCK_FILE) return std::nullopt;
  if (header.NameSize < 1 || header.NameSize > MAX_FOUND_NAME) return std::nullopt;
  std::size_t fixedSize = FileHeaderFixedSize(header.Flags);
  // A name cut off by the end of the passed bytes makes no candidate.
  if (bytes.size() < fixedSize + header.NameSize) return std::nullopt;
  header.StoredName = std::string(reinterpret_cast<const char*>(bytes.data() + fixedSize), header.NameSize);
  header.WorkingName = WorkingNameOf(header.StoredName);

  // Example: PackSizeHigh 1 and PackSizeLow 0x10 give 0x100000010; bit 63 is then cleared for the
  // signed record fields.
  found.PackSize = static_cast<std::uint64_t>(header.PackSizeHigh) << 32 | header.PackSizeLow;
  header.PackSize = static_cast<std::int64_t>(found.PackSize & INT64_MAX);
  header.UnpSize = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(header.UnpSizeHigh) << 32 | header.UnpSizeLow) & INT64_MAX);
  found.FixedSize = fixedSize;
  // A failed checksum does not reject the header here; it only sets ChecksumOk.
  found.ChecksumOk = ComputeHeaderChecksum(bytes, fixedSize + header.NameSize) == header.HeadCRC;
  return found;
}

bool CheckFoundHeader(const FileHeaderRecord& header) {
  std::size_t fixedSize = FileHeaderFixedSize(header.Flags);
  // With a comment, HeadSize also counts the embedded comment block, so only the lower bound below
  // applies.
  if (!(header.Flags & LHD_COMMENT) && header.HeadSize != fixedSize + header.NameSize) return false;
  if (header.UnpVer < MIN_FOUND_VERSION || header.UnpVer > MAX_FOUND_VERSION) return false;
  if (header.Method < METHOD_STORE || header.Method > MAX_FOUND_METHOD) return false;
  if (header.NameSize > MAX_FOUND_NAME) return false;
  if (header.HeadSize < fixedSize) return false;
  if (header.HostOS > MAX_FOUND_HOST) return false;
  // Bit 31 of either high word would make the joined size negative as a signed 64-bit value.
  return ((header.PackSizeHigh | header.UnpSizeHigh) & 0x80000000u) == 0;
}

}  // namespace qob
