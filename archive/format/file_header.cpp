/*
 * Decodes and encodes file headers, and derives dictionary sizes, host names, attributes and a
 * working name from their fields. The fixed part is 32 bytes, or 40 when LHD_LARGE adds the high
 * halves of both sizes. The stored name follows, then any embedded comment. DecodeFileHeader
 * checks the type, sizes and checksum, while ReadFileHeaderFixedPart takes the fields as they
 * stand. EncodeFileHeader replaces the caller's record with what it wrote.
 */
#include "archive/format/file_header.h"

#include <algorithm>
#include <array>

#include "archive/format/block_constants.h"
#include "archive/format/block_header.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"
#include "core/file/file_attributes.h"

namespace qob {

std::size_t FileHeaderFixedSize(std::uint16_t flags) {
  return (flags & LHD_LARGE) ? FILE_HEADER_LARGE_SIZE : FILE_HEADER_SIZE;
}

void ReadFileHeaderFields(ByteReader& reader, FileHeaderRecord& header) {
  // Offset 7 is the common header's data-size slot, which in a file header holds the low half of
  // the packed size.
  header.PackSizeLow = reader.U32();
  header.UnpSizeLow = reader.U32();
  header.HostOS = reader.U8();
  header.FileCRC = reader.U32();
  header.FileTime = reader.U32();
  header.UnpVer = reader.U8();
  header.Method = reader.U8();
  header.NameSize = reader.U16();
  header.FileAttr = reader.U32();
  // Without the extension the bytes at offset 32 already belong to the name.
  if (header.Flags & LHD_LARGE) {
    header.PackSizeHigh = reader.U32();
    header.UnpSizeHigh = reader.U32();
  }
}

namespace {

// A file header record that starts from the block fields both readers share.
FileHeaderRecord WithBlockPrefix(const BlockHeader& prefix) {
  FileHeaderRecord header;
  header.HeadCRC = prefix.HeadCRC;
  header.HeadType = prefix.HeadType;
  header.Flags = prefix.Flags;
  header.HeadSize = prefix.HeadSize;
  return header;
}

}  // namespace

bool ReadFileHeaderFixedPart(std::span<const std::uint8_t> bytes, FileHeaderRecord& out) {
  BlockHeader prefix;
  if (!ReadBlockFields(bytes, prefix)) return false;
  ByteReader reader(bytes);
  // The reader starts again at offset 7. Ok() below fails when fewer than 32, or 40, bytes were
  // given.
  reader.Skip(BLOCK_HEADER_SIZE);
  FileHeaderRecord header = WithBlockPrefix(prefix);
  ReadFileHeaderFields(reader, header);
  if (!reader.Ok()) return false;
  out = std::move(header);
  return true;
}

HeaderResult DecodeFileHeader(std::span<const std::uint8_t> bytes, FileHeaderRecord& out) {
  BlockHeader prefix;
  HeaderResult result = DecodeBlockPrefix(bytes, prefix);
  if (result != HEADER_OK) return result;
  std::size_t fixedSize = FileHeaderFixedSize(prefix.Flags);
  if (prefix.HeadType != BLOCK_FILE || prefix.HeadSize < fixedSize) return HEADER_BROKEN;
  if (bytes.size() < prefix.HeadSize) return HEADER_TOO_SHORT;

  ByteReader reader(bytes.first(prefix.HeadSize));
  reader.Skip(BLOCK_HEADER_SIZE);
  FileHeaderRecord header = WithBlockPrefix(prefix);
  ReadFileHeaderFields(reader, header);
  // The checksum covers the fixed part and the whole stored name. For example, a 20-byte name
  // after 32 fixed bytes needs HeadSize of at least 52.
  std::size_t coveredEnd = fixedSize + header.NameSize;
  if (coveredEnd > header.HeadSize) return HEADER_BROKEN;
  if (!HeaderChecksumMatches(bytes, coveredEnd)) return HEADER_BAD_CHECKSUM;
  // A set top bit in either high half would make the joined 64-bit size negative.
  if ((header.PackSizeHigh | header.UnpSizeHigh) & 0x80000000u) return HEADER_BROKEN;

  header.PackSize = static_cast<std::int64_t>(header.PackSizeHigh) << 32 | header.PackSizeLow;
  header.UnpSize = static_cast<std::int64_t>(header.UnpSizeHigh) << 32 | header.UnpSizeLow;
  // A 1500-byte name keeps its first 1023 bytes and sets NameCut. The checksum above still covered
  // all 1500.
  header.StoredName = reader.Text(std::min<std::size_t>(header.NameSize, MAX_STORED_NAME));
  header.NameCut = header.NameSize > MAX_STORED_NAME;
  header.WorkingName = WorkingNameOf(header.StoredName);
  out = std::move(header);
  return HEADER_OK;
}

HeaderResult DecodeFileComment(std::span<const std::uint8_t> bytes, const FileHeaderRecord& header,
                               CommentBlock& out) {
  if (!(header.Flags & LHD_COMMENT)) return HEADER_BROKEN;
  return DecodeEmbeddedComment(bytes, FileHeaderFixedSize(header.Flags) + header.NameSize, header.HeadSize,
                               out);
}

std::optional<std::vector<std::uint8_t>> EncodeFileHeader(FileHeaderRecord& header,
                                                          const CommentBlock* comment) {
  // Negative sizes cannot be split into unsigned halves, so they are refused before anything is
  // built.
  if (header.PackSize < 0 || header.UnpSize < 0) return std::nullopt;
  std::vector<std::uint8_t> commentBytes;
  if (comment) {
    auto encoded = EncodeCommentBlock(*comment);
    if (!encoded) return std::nullopt;
    commentBytes = std::move(*encoded);
  }
  auto packHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(header.PackSize) >> 32);
  auto unpHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(header.UnpSize) >> 32);
  // LONG_BLOCK is always set, since the data-size slot carries the low packed size. The comment
  // flag follows the argument, not the record.
  std::uint16_t flags = (header.Flags & ~LHD_COMMENT) | LONG_BLOCK;
  // For example, PackSize 5000000000 has high half 1 and low half 705032704, so LHD_LARGE is set
  // and the fixed part grows to 40 bytes.
  if (packHigh != 0 || unpHigh != 0) flags |= LHD_LARGE;
  if (comment) flags |= LHD_COMMENT;
  std::size_t fixedSize = FileHeaderFixedSize(flags);
  std::size_t size = fixedSize + header.StoredName.size() + commentBytes.size();
  if (header.StoredName.size() > 0xFFFF || size > 0xFFFF) return std::nullopt;

  // Changes go to a copy, so the caller's record is replaced only after every check has passed.
  FileHeaderRecord written = header;
  written.HeadType = BLOCK_FILE;
  written.Flags = flags;
  written.HeadSize = static_cast<std::uint16_t>(size);
  written.PackSizeLow = static_cast<std::uint32_t>(header.PackSize);
  written.UnpSizeLow = static_cast<std::uint32_t>(header.UnpSize);
  written.PackSizeHigh = (flags & LHD_LARGE) ? packHigh : 0;
  written.UnpSizeHigh = (flags & LHD_LARGE) ? unpHigh : 0;
  written.NameSize = static_cast<std::uint16_t>(header.StoredName.size());

  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  AppendBlockHeader(bytes, {0, BLOCK_FILE, written.Flags, written.HeadSize, written.PackSizeLow});
  ByteWriter writer(bytes);
  writer.U32(written.UnpSizeLow);
  writer.U8(written.HostOS);
  writer.U32(written.FileCRC);
  writer.U32(written.FileTime);
  writer.U8(written.UnpVer);
  writer.U8(written.Method);
  writer.U16(written.NameSize);
  writer.U32(written.FileAttr);
  if (flags & LHD_LARGE) {
    writer.U32(written.PackSizeHigh);
    writer.U32(written.UnpSizeHigh);
  }
  writer.Text(written.StoredName);
  // The checksum is stored before the comment is appended, since it covers the fixed part and name
  // only, which is what DecodeFileHeader checks.
  written.HeadCRC = StoreHeaderChecksum(bytes, fixedSize + written.NameSize);
  writer.Bytes(commentBytes);
  header = std::move(written);
  return bytes;
}

bool IsFolderEntry(std::uint16_t flags) {
  return (flags & LHD_DICT_MASK) == LHD_DIRECTORY;
}

std::uint32_t DictionarySizeKB(std::uint16_t flags) {
  int code = DictionaryCode(flags);
  // Code 3 gives 64 << 3 = 512 KB; codes above 4 give 0.
  return code <= LARGEST_DICTIONARY_CODE ? SMALLEST_DICTIONARY_KB << code : 0;
}

std::uint32_t ListedDictionaryKB(std::uint16_t flags) {
  const std::uint32_t kb = DictionarySizeKB(flags);
  return kb != 0 ? kb : SMALLEST_DICTIONARY_KB;
}

std::uint16_t WithDictionaryBits(std::uint16_t flags, std::uint16_t dictionaryBits) {
  // dictionaryBits must already stand at bits 5 to 7, so code 3 is passed as 0x60. Other bits are
  // dropped.
  return static_cast<std::uint16_t>((flags & ~LHD_DICT_MASK) | (dictionaryBits & LHD_DICT_MASK));
}

std::string_view HostSystemText(std::uint8_t host) {
  static constexpr std::array<std::string_view, 6> NAMES = {"DOS",  "OS/2",  "Windows",
                                                            "Unix", "MacOS", "BeOS"};
  return host < NAMES.size() ? NAMES[host] : std::string_view();
}

AttributeKind AttributeKindOf(std::uint8_t host) {
  // Hosts 0 to 2 share the Windows attribute layout, Unix (3) stores a mode, and 4 and above are
  // foreign.
  if (host <= HOST_WIN32) return AttributeKind::Windows;
  return host == HOST_UNIX ? AttributeKind::UnixMode : AttributeKind::Foreign;
}

std::uint32_t StandInAttributes(std::uint16_t flags) {
  return IsFolderEntry(flags) ? FILE_ATTR_FOLDER : FILE_ATTR_ARCHIVE;
}

// Here Unix modes are replaced too, whereas UsableAttributesOf below keeps them and replaces only
// foreign values.
std::uint32_t WindowsAttributesOf(std::uint8_t host, std::uint16_t flags, std::uint32_t stored) {
  return AttributeKindOf(host) == AttributeKind::Windows ? stored : StandInAttributes(flags);
}

std::uint32_t UsableAttributesOf(std::uint8_t host, std::uint16_t flags, std::uint32_t stored) {
  return AttributeKindOf(host) == AttributeKind::Foreign ? StandInAttributes(flags) : stored;
}

std::string WorkingNameOf(std::string_view storedName) {
  std::string name(storedName);
  // For example, a/b/c.txt becomes a\b\c.txt.
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace qob
