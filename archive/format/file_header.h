#pragma once
// The file header (type 0x74): 32 fixed bytes, 40 with the 64-bit extension (LHD_LARGE),
// then the name, then with LHD_COMMENT an embedded file comment block. The header
// checksum covers the fixed part and the name as stored, but not the comment block.
//
// Decoding fills the shared FileHeaderRecord. NameSize keeps the stored length, which
// locates the comment, while StoredName is cut to MAX_STORED_NAME bytes, the reader's
// limit. WorkingName is StoredName with "/" turned into "\"; case conversion is left to
// the reader, which knows the command's case option.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/comment_block.h"
#include "archive/format/header_result.h"
#include "core/bytes/little_endian.h"
#include "core/operation/file_header_record.h"

namespace qob {

// 32, or 40 when the flags have LHD_LARGE.
std::size_t FileHeaderFixedSize(std::uint16_t flags);

// The fields after the common block header, up to the name: the sizes, host, checksum,
// time, version, method, name size, attributes, and the high size halves when
// header.Flags (already read) has LHD_LARGE. The reader's Ok() tells whether they were
// all there.
void ReadFileHeaderFields(ByteReader& reader, FileHeaderRecord& header);

// The fixed part's fields as they stand (the common header and ReadFileHeaderFields),
// with no check of type, sizes or checksum: for readers that make what they can of
// damaged headers (the listing, the reconstruction). The joined sizes and the name are
// left to the caller. False when the bytes end before the fixed part does.
bool ReadFileHeaderFixedPart(std::span<const std::uint8_t> bytes, FileHeaderRecord& out);

// Decodes the whole file header (HeadSize bytes). Sizes whose joined 64-bit value would
// be negative are HEADER_BROKEN: the record's sizes are signed.
HeaderResult DecodeFileHeader(std::span<const std::uint8_t> bytes, FileHeaderRecord& out);

// The file comment embedded after the name in a decoded file header's bytes.
HeaderResult DecodeFileComment(std::span<const std::uint8_t> bytes, const FileHeaderRecord& header,
                               CommentBlock& out);

// The header's bytes: fixed part, StoredName and the comment block when given. The sizes
// are taken from the joined PackSize and UnpSize; LHD_LARGE is added when either needs
// more than 32 bits, so a high half is never dropped. LONG_BLOCK is always set and
// LHD_COMMENT exactly when there is a comment. The record is updated to what was
// written (type, flags, sizes and their halves, NameSize, HeadSize, HeadCRC), since it
// is the shared record the codec and the writers go on to use. Empty, leaving the record
// alone, when a size is negative or the header would not fit the 16-bit header size.
std::optional<std::vector<std::uint8_t>> EncodeFileHeader(FileHeaderRecord& header,
                                                          const CommentBlock* comment = nullptr);

// Dictionary code (flag bits 5-7): 0 = 64 KB ... 4 = 1024 KB; 7 marks a folder entry.
inline int DictionaryCode(std::uint16_t flags) {
  return (flags & LHD_DICT_MASK) >> LHD_DICT_SHIFT;
}
bool IsFolderEntry(std::uint16_t flags);
// The dictionary size in KB for codes 0 to 4; 0 for the codes that name no size.
std::uint32_t DictionarySizeKB(std::uint16_t flags);
// The dictionary size as listings show it: the codes that name no size (a folder
// entry's among them) show the smallest dictionary, which is also what entries of the
// older layout use.
std::uint32_t ListedDictionaryKB(std::uint16_t flags);
// The flags with their dictionary bits replaced by dictionaryBits (within LHD_DICT_MASK).
std::uint16_t WithDictionaryBits(std::uint16_t flags, std::uint16_t dictionaryBits);

// The host system as listings show it ("DOS", "Windows", ...); empty for a value that
// names no system. Entries of the older layout are HOST_MSDOS entries.
std::string_view HostSystemText(std::uint8_t host);

// What an entry's attributes field means here, by the host that stored it: Windows
// attribute bits (hosts up to HOST_WIN32), the file's whole st_mode (HOST_UNIX), or
// nothing at all (every other host).
enum class AttributeKind { Windows, UnixMode, Foreign };
AttributeKind AttributeKindOf(std::uint8_t host);
// What stands in for attributes that are no Windows bits: the folder bit for a folder
// entry, the archive bit for a file.
std::uint32_t StandInAttributes(std::uint16_t flags);
// The attributes as Windows attribute bits, for lists and for matching by attribute:
// the stored ones when they are such bits, else the stand-in.
std::uint32_t WindowsAttributesOf(std::uint8_t host, std::uint16_t flags, std::uint32_t stored);
// The attributes an operation keeps: the stored field when it means something here (a
// Unix mode gives the permissions and tells a link), else the stand-in.
std::uint32_t UsableAttributesOf(std::uint8_t host, std::uint16_t flags, std::uint32_t stored);

// A stored name with every "/" turned into "\".
std::string WorkingNameOf(std::string_view storedName);

}  // namespace qob
