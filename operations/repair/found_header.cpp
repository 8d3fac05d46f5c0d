#include "operations/repair/found_header.h"

#include "archive/format/block_constants.h"
#include "archive/format/file_header.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

constexpr std::size_t TYPE_OFFSET = 2;
constexpr std::size_t FLAGS_OFFSET = 3;
constexpr std::size_t NAME_SIZE_OFFSET = 26;

constexpr std::uint8_t MIN_FOUND_VERSION = 15;
constexpr std::uint8_t MAX_FOUND_VERSION = 40;
constexpr std::uint8_t MAX_FOUND_METHOD = 0x38;  // "8"
constexpr std::uint8_t MAX_FOUND_HOST = 32;

}  // namespace

std::optional<FoundHeader> ReadFoundHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < FILE_HEADER_SIZE || bytes[TYPE_OFFSET] != BLOCK_FILE) return std::nullopt;
  std::uint16_t nameSize = LoadLE16(bytes.data() + NAME_SIZE_OFFSET);
  if (nameSize < 1 || nameSize > MAX_FOUND_NAME) return std::nullopt;
  std::size_t fixedSize = FileHeaderFixedSize(LoadLE16(bytes.data() + FLAGS_OFFSET));
  if (bytes.size() < fixedSize + nameSize) return std::nullopt;

  ByteReader reader(bytes.first(fixedSize + nameSize));
  FoundHeader found;
  FileHeaderRecord& header = found.Record;
  header.HeadCRC = reader.U16();
  header.HeadType = reader.U8();
  header.Flags = reader.U16();
  header.HeadSize = reader.U16();
  ReadFileHeaderFields(reader, header);
  header.StoredName = reader.Text(nameSize);
  if (!reader.Ok()) return std::nullopt;
  header.WorkingName = WorkingNameOf(header.StoredName);

  found.PackSize = static_cast<std::uint64_t>(header.PackSizeHigh) << 32 | header.PackSizeLow;
  header.PackSize = static_cast<std::int64_t>(found.PackSize & INT64_MAX);
  header.UnpSize = static_cast<std::int64_t>(
      (static_cast<std::uint64_t>(header.UnpSizeHigh) << 32 | header.UnpSizeLow) & INT64_MAX);
  found.FixedSize = fixedSize;
  found.ChecksumOk = ComputeHeaderChecksum(bytes, fixedSize + nameSize) == header.HeadCRC;
  return found;
}

bool CheckFoundHeader(const FileHeaderRecord& header) {
  std::size_t fixedSize = FileHeaderFixedSize(header.Flags);
  if (!(header.Flags & LHD_COMMENT) && header.HeadSize != fixedSize + header.NameSize) return false;
  if (header.UnpVer < MIN_FOUND_VERSION || header.UnpVer > MAX_FOUND_VERSION) return false;
  if (header.Method < METHOD_STORE || header.Method > MAX_FOUND_METHOD) return false;
  if (header.NameSize > MAX_FOUND_NAME) return false;
  if (header.HeadSize < fixedSize) return false;
  if (header.HostOS > MAX_FOUND_HOST) return false;
  return ((header.PackSizeHigh | header.UnpSizeHigh) & 0x80000000u) == 0;
}

}  // namespace qob
