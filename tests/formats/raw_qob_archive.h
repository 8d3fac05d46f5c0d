#pragma once
// QOB archives byte by byte, for the listing tests: every header field is written as
// given, including values a writer would never produce (other hosts, names longer than
// their header, reserved fields, sizes that point past the end). File headers carry
// their right checksum unless asked to fail it (the listing reports a failing one); the
// main header's is left 0, as the listing reader does not look at it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"
#include "core/file/file_attributes.h"

namespace qob::test {

// 2021-06-15 12:30:20 as a DOS time.
inline constexpr std::uint32_t RAW_TIME = (2021 - 1980) << 25 | 6 << 21 | 15 << 16 | 12 << 11 | 30 << 5 | 10;

struct RawEntry {
  std::string Name = {};
  std::string Data = {};
  std::uint16_t Flags = 0;  // LONG_BLOCK is always added
  std::uint8_t Host = HOST_WIN32;
  std::uint32_t Attributes = FILE_ATTR_ARCHIVE;
  std::uint8_t Version = UNPACK_VERSION;
  std::uint32_t UnpackedLow = 0;  // 0: the data's size
  std::uint32_t PackHigh = 0;     // with LHD_LARGE
  std::uint32_t UnpackHigh = 0;
  std::optional<std::uint16_t> NameSize = {};  // a stored name size other than the name's
  bool BrokenChecksum = false;
};

struct RawMainHeader {
  std::uint16_t Flags = 0;
  std::uint16_t Reserved1 = 0;
  std::uint32_t Reserved2 = 0;
};

inline std::string RawBytes(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Another kind of block (a subblock with data) between file headers.
inline std::string RawOtherBlock(std::uint16_t dataSize) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  out.U16(0);
  out.U8(BLOCK_SUBBLOCK);
  out.U16(LONG_BLOCK);
  out.U16(static_cast<std::uint16_t>(LONG_BLOCK_HEADER_SIZE));
  out.U32(dataSize);
  return RawBytes(bytes) + std::string(dataSize, 'o');
}

inline std::string RawFileBlock(const RawEntry& entry) {
  std::vector<std::uint8_t> bytes;
  ByteWriter out(bytes);
  const std::size_t fixed = (entry.Flags & LHD_LARGE) ? FILE_HEADER_LARGE_SIZE : FILE_HEADER_SIZE;
  out.U16(0);
  out.U8(BLOCK_FILE);
  out.U16(static_cast<std::uint16_t>(entry.Flags | LONG_BLOCK));
  out.U16(static_cast<std::uint16_t>(fixed + entry.Name.size()));
  out.U32(static_cast<std::uint32_t>(entry.Data.size()));
  out.U32(entry.UnpackedLow ? entry.UnpackedLow : static_cast<std::uint32_t>(entry.Data.size()));
  out.U8(entry.Host);
  out.U32(0);  // file CRC
  out.U32(RAW_TIME);
  out.U8(entry.Version);
  out.U8(METHOD_STORE);
  out.U16(entry.NameSize.value_or(static_cast<std::uint16_t>(entry.Name.size())));
  out.U32(entry.Attributes);
  if (entry.Flags & LHD_LARGE) {
    out.U32(entry.PackHigh);
    out.U32(entry.UnpackHigh);
  }
  out.Text(entry.Name);
  StoreHeaderChecksum(bytes, bytes.size());
  if (entry.BrokenChecksum) bytes[0] ^= 0xFF;
  return RawBytes(bytes) + entry.Data;
}

inline std::string RawMarkerAndMain(const RawMainHeader& main = {}) {
  std::vector<std::uint8_t> bytes = {'Q', 'o', 'b', '!', 0x1A, 0x07, 0x00};
  ByteWriter out(bytes);
  out.U16(0);
  out.U8(BLOCK_ARCHIVE);
  out.U16(main.Flags);
  out.U16(static_cast<std::uint16_t>(ARCHIVE_HEADER_SIZE));
  out.U16(main.Reserved1);
  out.U32(main.Reserved2);
  return RawBytes(bytes);
}

inline std::string RawQobArchive(const std::vector<RawEntry>& entries, const RawMainHeader& main = {}) {
  std::string archive = RawMarkerAndMain(main);
  for (const RawEntry& entry : entries) archive += RawFileBlock(entry);
  return archive;
}

// The 1.x layout: "KV~^", a 7-byte archive header, then 21-byte file headers.
inline std::string RawOldArchive(const std::vector<RawEntry>& entries, std::uint8_t archiveFlags = 0) {
  std::vector<std::uint8_t> bytes = {'K', 'V', '~', '^'};
  ByteWriter out(bytes);
  out.U16(static_cast<std::uint16_t>(OLD_ARCHIVE_HEADER_SIZE));
  out.U8(archiveFlags);
  std::string archive = RawBytes(bytes);
  for (const RawEntry& entry : entries) {
    std::vector<std::uint8_t> head;
    ByteWriter h(head);
    h.U32(static_cast<std::uint32_t>(entry.Data.size()));
    h.U32(static_cast<std::uint32_t>(entry.Data.size()));
    h.U16(0);  // checksum
    h.U16(static_cast<std::uint16_t>(OLD_FILE_HEADER_SIZE + entry.Name.size()));
    h.U32(RAW_TIME);
    h.U8(static_cast<std::uint8_t>(entry.Attributes));
    h.U8(static_cast<std::uint8_t>(entry.Flags));
    h.U8(2);  // version
    h.U8(static_cast<std::uint8_t>(entry.Name.size()));
    h.U8(0);  // method: stored
    h.Text(entry.Name);
    archive += RawBytes(head) + entry.Data;
  }
  return archive;
}

}  // namespace qob::test
