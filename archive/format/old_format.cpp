/*
 * Decodes and encodes the 1.x archive and file headers, and maps old file headers into
 * FileHeaderRecord. Each decoder reads the fixed fields through its Read...Fields function and
 * then validates them. When HeadSize runs past the span, it answers HEADER_TOO_SHORT with those
 * fields filled in. Only after that does it read the variable part within HeadSize. The
 * FileHeaderRecord overload of DecodeOldFileHeader chains the decode with ToFileHeaderRecord.
 */
#include "archive/format/old_format.h"

#include "archive/format/block_constants.h"
#include "archive/format/file_header.h"
#include "archive/format/marker_block.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

// The old value 2 is the only one that needs the 1.3 decoder; all others decode as 1.0.
constexpr std::uint8_t OLD_VERSION_13 = 2;

// The last two tests tie HeadSize to the name. With flags 0 and NameSize 12, only HeadSize 33
// passes. With flags at or above LHD_COMMENT, 40 also passes and leaves 7 comment bytes, while 30
// fails either way.
bool IsValidOldFileHeader(const OldFileHeader& header) {
  if (header.Method > OLD_MAX_METHOD) return false;
  if (header.NameSize == 0 || header.NameSize > OLD_MAX_NAME) return false;
  if (header.UnpVer == 0 || header.UnpVer > OLD_MAX_VERSION) return false;
  if (header.HeadSize < OLD_FILE_HEADER_SIZE + 1) return false;
  if (header.Flags < LHD_COMMENT && header.HeadSize != header.NameSize + OLD_FILE_HEADER_SIZE) return false;
  return header.HeadSize >= header.NameSize + OLD_FILE_HEADER_SIZE;
}

}  // namespace

// Reads into a local and assigns out only on success, so out keeps its value when fewer than 7
// bytes are given. The signature is skipped unchecked.
bool ReadOldArchiveHeaderFields(std::span<const std::uint8_t> bytes, OldArchiveHeader& out) {
  ByteReader reader(bytes);
  reader.Skip(OLD_SIGNATURE.size());
  OldArchiveHeader header;
  header.HeadSize = reader.U16();
  header.Flags = reader.U8();
  if (!reader.Ok()) return false;
  out = std::move(header);
  return true;
}

HeaderResult DecodeOldArchiveHeader(std::span<const std::uint8_t> bytes, OldArchiveHeader& out) {
  OldArchiveHeader header;
  if (!ReadOldArchiveHeaderFields(bytes, header)) return HEADER_TOO_SHORT;
  if (!IsOldSignature(bytes)) return HEADER_BROKEN;
  // Masking before the size test means even a HEADER_TOO_SHORT answer hands back only bits within
  // OLD_MHD_KEPT_FLAGS.
  header.Flags &= OLD_MHD_KEPT_FLAGS;
  if (header.HeadSize < OLD_ARCHIVE_HEADER_SIZE) return HEADER_BROKEN;
  if (bytes.size() < header.HeadSize) {
    out = header;
    return HEADER_TOO_SHORT;
  }
  if (header.Flags & MHD_COMMENT) {
    // Bounding the reader to HeadSize is what makes an overlong length fail: HeadSize 12 with
    // length 10 needs 7 + 2 + 10 = 19 bytes.
    ByteReader comment(bytes.first(header.HeadSize));
    comment.Skip(OLD_ARCHIVE_HEADER_SIZE);
    std::uint16_t size = comment.U16();
    auto text = comment.Take(size);
    if (!comment.Ok()) return HEADER_BROKEN;
    header.Comment.assign(text.begin(), text.end());
  }
  out = std::move(header);
  return HEADER_OK;
}

bool ReadOldFileHeaderFields(std::span<const std::uint8_t> bytes, OldFileHeader& out) {
  ByteReader reader(bytes);
  OldFileHeader header;
  header.PackSize = reader.U32();
  header.UnpSize = reader.U32();
  header.FileCRC = reader.U16();
  header.HeadSize = reader.U16();
  header.FileTime = reader.U32();
  header.FileAttr = reader.U8();
  header.Flags = reader.U8();
  header.UnpVer = reader.U8();
  header.NameSize = reader.U8();
  header.Method = reader.U8();
  if (!reader.Ok()) return false;
  out = header;
  return true;
}

HeaderResult DecodeOldFileHeader(std::span<const std::uint8_t> bytes, OldFileHeader& out) {
  OldFileHeader header;
  if (!ReadOldFileHeaderFields(bytes, header)) return HEADER_TOO_SHORT;
  if (!IsValidOldFileHeader(header)) return HEADER_BROKEN;
  if (bytes.size() < header.HeadSize) {
    out = header;
    return HEADER_TOO_SHORT;
  }
  // The validity rules and the size test guarantee that HeadSize is at least 21 + NameSize and
  // that the span holds HeadSize bytes. So neither the name read nor the comment length below runs
  // short or underflows.
  ByteReader reader(bytes.first(header.HeadSize));
  reader.Skip(OLD_FILE_HEADER_SIZE);
  header.Name = reader.Text(header.NameSize);
  auto comment = reader.Take(header.HeadSize - OLD_FILE_HEADER_SIZE - header.NameSize);
  header.Comment.assign(comment.begin(), comment.end());
  out = std::move(header);
  return HEADER_OK;
}

FileHeaderRecord ToFileHeaderRecord(const OldFileHeader& header) {
  FileHeaderRecord record;
  record.HeadType = BLOCK_FILE;
  record.Flags = header.Flags | LONG_BLOCK;
  record.HeadSize = header.HeadSize;
  record.PackSizeLow = header.PackSize;
  record.UnpSizeLow = header.UnpSize;
  record.HostOS = HOST_MSDOS;
  record.FileCRC = header.FileCRC;
  record.FileTime = header.FileTime;
  record.UnpVer = header.UnpVer == OLD_VERSION_13 ? UNPACK_VERSION_OLD_13 : UNPACK_VERSION_OLD_10;
  record.Method = static_cast<std::uint8_t>(METHOD_STORE + header.Method);
  record.NameSize = header.NameSize;
  record.FileAttr = header.FileAttr;
  record.PackSize = header.PackSize;
  record.UnpSize = header.UnpSize;
  record.StoredName = header.Name;
  record.WorkingName = WorkingNameOf(header.Name);
  return record;
}

HeaderResult DecodeOldFileHeader(std::span<const std::uint8_t> bytes, FileHeaderRecord& out) {
  OldFileHeader header;
  HeaderResult result = DecodeOldFileHeader(bytes, header);
  // A fixed part too short to read leaves HeadSize at its default 0, so out is written only once
  // the fixed part has passed the rules. A HEADER_TOO_SHORT record then has HeadSize but no name.
  if (result == HEADER_OK || (result == HEADER_TOO_SHORT && header.HeadSize != 0))
    out = ToFileHeaderRecord(header);
  return result;
}

std::optional<std::vector<std::uint8_t>> EncodeOldArchiveHeader(const OldArchiveHeader& header) {
  bool hasComment = header.Flags & MHD_COMMENT;
  // The 2-byte comment length counts only with MHD_COMMENT: a 10-byte comment gives 7 + 2 + 10 =
  // 19.
  std::size_t size = OLD_ARCHIVE_HEADER_SIZE + (hasComment ? 2 + header.Comment.size() : 0);
  if (size > 0xFFFF) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  ByteWriter writer(bytes);
  writer.Bytes(OLD_SIGNATURE);
  writer.U16(static_cast<std::uint16_t>(size));
  writer.U8(header.Flags);
  if (hasComment) {
    writer.U16(static_cast<std::uint16_t>(header.Comment.size()));
    writer.Bytes(header.Comment);
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> EncodeOldFileHeader(const OldFileHeader& header) {
  // HeadSize and NameSize come from the strings, not the record: an 8-byte name and no comment
  // give 29. Only the field widths are checked here.
  std::size_t size = OLD_FILE_HEADER_SIZE + header.Name.size() + header.Comment.size();
  if (header.Name.size() > 0xFF || size > 0xFFFF) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  ByteWriter writer(bytes);
  writer.U32(header.PackSize);
  writer.U32(header.UnpSize);
  writer.U16(header.FileCRC);
  writer.U16(static_cast<std::uint16_t>(size));
  writer.U32(header.FileTime);
  writer.U8(header.FileAttr);
  writer.U8(header.Flags);
  writer.U8(header.UnpVer);
  writer.U8(static_cast<std::uint8_t>(header.Name.size()));
  writer.U8(header.Method);
  writer.Text(header.Name);
  writer.Bytes(header.Comment);
  return bytes;
}

}  // namespace qob
