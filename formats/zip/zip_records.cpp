#include "formats/zip/zip_records.h"

#include <zlib.h>

#include "core/bytes/little_endian.h"

namespace qob {

namespace {

constexpr std::uint16_t EXTRA_ZIP64 = 0x0001;
constexpr std::uint16_t EXTRA_TIMESTAMP = 0x5455;
constexpr std::uint16_t EXTRA_UNICODE_PATH = 0x7075;
constexpr std::uint16_t EXTRA_NTFS = 0x000A;
constexpr std::uint16_t NTFS_TIMES_TAG = 0x0001;
constexpr std::uint16_t NTFS_TIMES_SIZE = 24;
// Windows file times count 100 ns steps from 1601; POSIX seconds from 1970.
constexpr std::uint64_t FILETIME_STEPS_PER_SECOND = 10'000'000;
constexpr std::int64_t FILETIME_UNIX_EPOCH_SECONDS = 11'644'473'600;
constexpr std::uint8_t TIMESTAMP_HAS_MODIFIED = 0x01;
constexpr std::uint8_t UNICODE_PATH_VERSION = 1;

std::uint64_t U64(ByteReader& reader) {
  const std::uint64_t low = reader.U32();
  return low | static_cast<std::uint64_t>(reader.U32()) << 32;
}

void ReadZip64Field(std::span<const std::uint8_t> data, bool central, ZipEntryHeader& header) {
  ByteReader reader(data);
  // A local header carries both sizes whenever it has the field.
  if (!central || header.UnpackedSize == ZIP64_MARK) {
    const std::uint64_t size = U64(reader);
    if (!reader.Ok()) return;
    header.UnpackedSize = size;
  }
  if (!central || header.PackedSize == ZIP64_MARK) {
    const std::uint64_t size = U64(reader);
    if (!reader.Ok()) return;
    header.PackedSize = size;
  }
  if (central && header.LocalOffset == ZIP64_MARK) {
    const std::uint64_t offset = U64(reader);
    if (reader.Ok()) header.LocalOffset = offset;
  }
}

std::optional<std::int64_t> ReadTimestampField(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  const std::uint8_t present = reader.U8();
  const std::uint32_t modified = reader.U32();
  if (!reader.Ok() || !(present & TIMESTAMP_HAS_MODIFIED)) return std::nullopt;
  // The field holds a signed 32-bit time.
  return static_cast<std::int64_t>(static_cast<std::int32_t>(modified));
}

// The NTFS field (as 7-Zip writes it): the modification time is the first of its times.
std::optional<std::int64_t> ReadNtfsField(std::span<const std::uint8_t> data) {
  ByteReader reader(data);
  reader.Skip(4);  // reserved
  while (reader.Remaining() >= 4) {
    const std::uint16_t tag = reader.U16();
    const std::uint16_t size = reader.U16();
    if (size > reader.Remaining()) break;
    if (tag != NTFS_TIMES_TAG || size < NTFS_TIMES_SIZE) {
      reader.Skip(size);
      continue;
    }
    const std::uint64_t modified = U64(reader);
    return static_cast<std::int64_t>(modified / FILETIME_STEPS_PER_SECOND) - FILETIME_UNIX_EPOCH_SECONDS;
  }
  return std::nullopt;
}

std::optional<std::string> ReadUnicodePathField(std::span<const std::uint8_t> data,
                                                const std::string& storedName) {
  ByteReader reader(data);
  const std::uint8_t version = reader.U8();
  const std::uint32_t nameCrc = reader.U32();
  if (!reader.Ok() || version != UNICODE_PATH_VERSION || reader.Remaining() == 0) return std::nullopt;
  // The field belongs to the name it was made for: a tool that renamed the entry and
  // left the field behind must not bring the old name back.
  const std::uint32_t actual = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(storedName.data()), static_cast<uInt>(storedName.size())));
  if (actual != nameCrc) return std::nullopt;
  return reader.Text(reader.Remaining());
}

// The fields a local header and a central header both hold, in the same order, from
// the flags to the extra field's length.
void ReadSharedFields(ByteReader& reader, ZipEntryHeader& header) {
  header.Flags = reader.U16();
  header.Method = reader.U16();
  header.DosTime = reader.U32();
  header.Crc = reader.U32();
  header.PackedSize = reader.U32();
  header.UnpackedSize = reader.U32();
  header.NameLength = reader.U16();
  header.ExtraLength = reader.U16();
}

}  // namespace

std::uint32_t ZipSignatureOf(std::span<const std::uint8_t> bytes) {
  return bytes.size() < 4 ? 0 : LoadLE32(bytes.data());
}

bool DecodeZipLocalHeader(std::span<const std::uint8_t> bytes, ZipEntryHeader& header) {
  if (bytes.size() < ZIP_LOCAL_SIZE) return false;
  ByteReader reader(bytes);
  reader.Skip(4);
  header = ZipEntryHeader{};
  header.VersionNeeded = reader.U8();
  reader.Skip(1);
  ReadSharedFields(reader, header);
  return reader.Ok();
}

bool DecodeZipCentralHeader(std::span<const std::uint8_t> bytes, ZipEntryHeader& header) {
  if (bytes.size() < ZIP_CENTRAL_SIZE) return false;
  ByteReader reader(bytes);
  reader.Skip(4);
  header = ZipEntryHeader{};
  header.VersionMadeBy = reader.U8();
  header.Host = reader.U8();
  header.VersionNeeded = reader.U8();
  reader.Skip(1);
  ReadSharedFields(reader, header);
  header.CommentLength = reader.U16();
  reader.Skip(4);  // disk number, internal attributes
  header.ExternalAttributes = reader.U32();
  header.LocalOffset = reader.U32();
  return reader.Ok();
}

bool DecodeZipEndRecord(std::span<const std::uint8_t> bytes, ZipEndRecord& end) {
  if (bytes.size() < ZIP_END_SIZE) return false;
  ByteReader reader(bytes);
  reader.Skip(10);  // signature, disk numbers, entries on this disk
  end.Entries = reader.U16();
  end.CentralSize = reader.U32();
  end.CentralOffset = reader.U32();
  end.CommentLength = reader.U16();
  return reader.Ok();
}

bool NeedsZip64End(const ZipEndRecord& end) {
  return end.Entries == 0xFFFF || end.CentralSize == ZIP64_MARK || end.CentralOffset == ZIP64_MARK;
}

std::optional<std::uint64_t> DecodeZip64Locator(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < ZIP64_LOCATOR_SIZE || ZipSignatureOf(bytes) != ZIP64_LOCATOR_SIGNATURE)
    return std::nullopt;
  ByteReader reader(bytes);
  reader.Skip(8);
  return U64(reader);
}

bool DecodeZip64EndRecord(std::span<const std::uint8_t> bytes, ZipEndRecord& end) {
  if (bytes.size() < ZIP64_END_SIZE || ZipSignatureOf(bytes) != ZIP64_END_SIGNATURE) return false;
  ByteReader reader(bytes);
  reader.Skip(32);  // signature, record size, versions, disk numbers, entries on this disk
  end.Entries = U64(reader);
  end.CentralSize = U64(reader);
  end.CentralOffset = U64(reader);
  return reader.Ok();
}

ZipExtraFacts ApplyZipExtraField(std::span<const std::uint8_t> extra, const std::string& storedName,
                                 bool central, ZipEntryHeader& header) {
  ZipExtraFacts facts;
  bool timestampSeen = false;
  ByteReader reader(extra);
  while (reader.Remaining() >= 4) {
    const std::uint16_t id = reader.U16();
    const std::uint16_t length = reader.U16();
    if (length > reader.Remaining()) break;
    const std::span<const std::uint8_t> data = reader.Take(length);
    switch (id) {
      case EXTRA_ZIP64:
        ReadZip64Field(data, central, header);
        break;
      case EXTRA_TIMESTAMP:
        if (auto time = ReadTimestampField(data)) {
          facts.ModifiedUtc = time;
          timestampSeen = true;
        }
        break;
      case EXTRA_NTFS:
        // The Unix timestamp field wins when an entry has both.
        if (!timestampSeen)
          if (auto time = ReadNtfsField(data)) facts.ModifiedUtc = time;
        break;
      case EXTRA_UNICODE_PATH:
        if (auto name = ReadUnicodePathField(data, storedName)) facts.UnicodeName = std::move(name);
        break;
      default:
        break;
    }
  }
  return facts;
}

}  // namespace qob
