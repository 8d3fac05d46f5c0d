#pragma once
// The records of a ZIP archive that Ambrix reads by hand: the local and central entry
// headers, the end record with its Zip64 forms, and the extra fields that carry what
// the 32-bit and 16-bit header fields cannot (sizes over 4 GB, UTC times, UTF-8 names).
// Each decoder takes the bytes of one record and checks their length; none reads past
// its span.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qob {

inline constexpr std::uint32_t ZIP_LOCAL_SIGNATURE = 0x04034B50;      // "PK", 3, 4
inline constexpr std::uint32_t ZIP_CENTRAL_SIGNATURE = 0x02014B50;    // "PK", 1, 2
inline constexpr std::uint32_t ZIP_END_SIGNATURE = 0x06054B50;        // "PK", 5, 6
inline constexpr std::uint32_t ZIP64_END_SIGNATURE = 0x06064B50;      // "PK", 6, 6
inline constexpr std::uint32_t ZIP64_LOCATOR_SIGNATURE = 0x07064B50;  // "PK", 6, 7

inline constexpr std::size_t ZIP_LOCAL_SIZE = 30;
inline constexpr std::size_t ZIP_CENTRAL_SIZE = 46;
inline constexpr std::size_t ZIP_END_SIZE = 22;
inline constexpr std::size_t ZIP64_END_SIZE = 56;
inline constexpr std::size_t ZIP64_LOCATOR_SIZE = 20;

// Flag bits of the entry headers.
inline constexpr std::uint16_t ZIP_FLAG_ENCRYPTED = 0x0001;
inline constexpr std::uint16_t ZIP_FLAG_DATA_DESCRIPTOR = 0x0008;  // sizes and CRC follow the data
inline constexpr std::uint16_t ZIP_FLAG_UTF8 = 0x0800;             // name and comment are UTF-8

// The host systems of "version made by" that the listing and the engine treat apart.
inline constexpr std::uint8_t ZIP_HOST_DOS = 0;
inline constexpr std::uint8_t ZIP_HOST_UNIX = 3;
inline constexpr std::uint8_t ZIP_HOST_OS2 = 6;
inline constexpr std::uint8_t ZIP_HOST_NTFS = 11;
inline constexpr std::uint8_t ZIP_HOST_VFAT = 14;

// A 32-bit size or offset of this value (a 16-bit count of 0xFFFF) stands for one that
// the Zip64 records carry.
inline constexpr std::uint32_t ZIP64_MARK = 0xFFFFFFFF;

// The fields of a local or central entry header; a local header leaves the central-only
// fields 0.
struct ZipEntryHeader {
  std::uint8_t VersionMadeBy = 0;
  std::uint8_t Host = 0;
  std::uint8_t VersionNeeded = 0;
  std::uint16_t Flags = 0;
  std::uint16_t Method = 0;
  std::uint32_t DosTime = 0;
  std::uint32_t Crc = 0;
  std::uint64_t PackedSize = 0;
  std::uint64_t UnpackedSize = 0;
  std::uint16_t NameLength = 0;
  std::uint16_t ExtraLength = 0;
  std::uint16_t CommentLength = 0;
  std::uint32_t ExternalAttributes = 0;
  std::uint64_t LocalOffset = 0;
};

std::uint32_t ZipSignatureOf(std::span<const std::uint8_t> bytes);
// False when the bytes are fewer than the record's fixed part.
bool DecodeZipLocalHeader(std::span<const std::uint8_t> bytes, ZipEntryHeader& header);
bool DecodeZipCentralHeader(std::span<const std::uint8_t> bytes, ZipEntryHeader& header);

struct ZipEndRecord {
  std::uint64_t Entries = 0;
  std::uint64_t CentralSize = 0;
  std::uint64_t CentralOffset = 0;
  std::uint16_t CommentLength = 0;
};
bool DecodeZipEndRecord(std::span<const std::uint8_t> bytes, ZipEndRecord& end);
// Whether the end record leaves a field to the Zip64 end record.
bool NeedsZip64End(const ZipEndRecord& end);
// The offset of the Zip64 end record the locator names; nothing when the bytes are no locator.
std::optional<std::uint64_t> DecodeZip64Locator(std::span<const std::uint8_t> bytes);
// Takes the counts, size and offset of the Zip64 end record into end.
bool DecodeZip64EndRecord(std::span<const std::uint8_t> bytes, ZipEndRecord& end);

// What the extra field of an entry adds to its header.
struct ZipExtraFacts {
  // The modification time in UTC seconds: of 0x5455, else of the NTFS field 0x000A.
  std::optional<std::int64_t> ModifiedUtc;
  std::optional<std::string> UnicodeName;  // 0x7075, when its checksum matches the stored name
};

// Reads the extra field: the Zip64 field (0x0001) replaces the header's sizes and offset
// that hold ZIP64_MARK, in the order the fields appear in the header; the others fill
// facts. A field whose length runs past the extra field ends the reading.
ZipExtraFacts ApplyZipExtraField(std::span<const std::uint8_t> extra, const std::string& storedName,
                                 bool central, ZipEntryHeader& header);

}  // namespace qob
