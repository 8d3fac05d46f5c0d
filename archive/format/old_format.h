#pragma once
// The 1.x layout that the reader still accepts. Its headers have no checksum and no
// block type: the archive starts with the 4-byte signature "KV~^" and a 7-byte archive
// header, and each file header has 21 fixed bytes, the name and optional comment bytes.
// Old file headers are mapped into the current FileHeaderRecord, so the operations see
// one kind of entry.
//
// Both decoders need the whole header (HeadSize bytes). When only the fixed part is
// there and it is valid, they fill in its fields and answer HEADER_TOO_SHORT: HeadSize
// then tells the reader how much to read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "archive/format/header_result.h"
#include "core/operation/file_header_record.h"

namespace qob {

// Where the two headers keep their own size (after the signature; after the sizes and
// the checksum).
inline constexpr HeaderSizeField OLD_ARCHIVE_HEAD_SIZE_FIELD{OLD_ARCHIVE_HEADER_SIZE, 4};
inline constexpr HeaderSizeField OLD_FILE_HEAD_SIZE_FIELD{OLD_FILE_HEADER_SIZE, 10};

struct OldArchiveHeader {
  std::uint16_t HeadSize = 0;
  std::uint8_t Flags = 0;  // MHD_... bits 0x01 to 0x20; OLD_MHD_PACKED_COMMENT for a packed comment
  // With MHD_COMMENT: the comment bytes; with OLD_MHD_PACKED_COMMENT too, they are a
  // 2-byte unpacked length followed by the enciphered packed text.
  std::vector<std::uint8_t> Comment;
};

struct OldFileHeader {
  std::uint32_t PackSize = 0;
  std::uint32_t UnpSize = 0;
  std::uint16_t FileCRC = 0;  // 16-bit checksum of the unpacked data
  std::uint16_t HeadSize = 0;
  std::uint32_t FileTime = 0;  // DosTime
  std::uint8_t FileAttr = 0;
  std::uint8_t Flags = 0;
  std::uint8_t UnpVer = 0;  // 1 to 20
  std::uint8_t NameSize = 0;
  std::uint8_t Method = 0;  // 0 to 7
  std::string Name;
  std::vector<std::uint8_t> Comment;  // the bytes between the name and the header's end
};

// The 7 fixed bytes' fields as they stand: no signature or size check, and the flags as
// stored (unmasked). For the listing; false when fewer than 7 bytes are given.
bool ReadOldArchiveHeaderFields(std::span<const std::uint8_t> bytes, OldArchiveHeader& out);

// The signature is checked; a header size below 7 is broken. Flags keep bits 0x01-0x20.
// With MHD_COMMENT, a comment length that runs past the header size is broken.
HeaderResult DecodeOldArchiveHeader(std::span<const std::uint8_t> bytes, OldArchiveHeader& out);

// The 21 fixed bytes' fields as they stand, without the validity rules below: for the
// listing, which shows what it can of a damaged archive. False when fewer are given.
bool ReadOldFileHeaderFields(std::span<const std::uint8_t> bytes, OldFileHeader& out);

// The validity rules: a method above 7, a name length of 0 or above 80, a version of 0
// or above 20, a header size below 22, or flags below 0x08 (no comment) with a header
// size other than name length + 21 make the header broken. So does a header size too
// small to hold the name, which only flags with a comment could otherwise allow.
HeaderResult DecodeOldFileHeader(std::span<const std::uint8_t> bytes, OldFileHeader& out);

// The entry as the operations see it: block type 0x74, host MS-DOS, flags with
// LONG_BLOCK added, version 13 for the old value 2 and 10 otherwise, method 0x30 + the
// old method, the 16-bit checksum in FileCRC, high halves 0.
FileHeaderRecord ToFileHeaderRecord(const OldFileHeader& header);

// DecodeOldFileHeader and ToFileHeaderRecord in one step.
HeaderResult DecodeOldFileHeader(std::span<const std::uint8_t> bytes, FileHeaderRecord& out);

// Bytes of the headers. The header size and the name length are computed from what
// follows the fixed part; empty when they do not fit their fields.
std::optional<std::vector<std::uint8_t>> EncodeOldArchiveHeader(const OldArchiveHeader& header);
std::optional<std::vector<std::uint8_t>> EncodeOldFileHeader(const OldFileHeader& header);

}  // namespace qob
