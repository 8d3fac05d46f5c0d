#pragma once
// The numbers of the QOB block layouts: block types, flag bits, host systems, methods,
// versions and the fixed sizes of every header. Archives in the field depend on each
// value: none of them may ever change.

#include <cstddef>
#include <cstdint>

namespace qob {

// Block types (byte 2 of every header after the marker).
inline constexpr std::uint8_t BLOCK_MARKER = 0x72;  // the marker's type byte; never parsed as a header
inline constexpr std::uint8_t BLOCK_ARCHIVE = 0x73;
inline constexpr std::uint8_t BLOCK_FILE = 0x74;
inline constexpr std::uint8_t BLOCK_COMMENT = 0x75;
inline constexpr std::uint8_t BLOCK_AUTH_OLD = 0x76;  // authenticity information, first form
inline constexpr std::uint8_t BLOCK_SUBBLOCK = 0x77;
inline constexpr std::uint8_t BLOCK_RECOVERY = 0x78;
inline constexpr std::uint8_t BLOCK_AUTH = 0x79;  // authenticity information, signed form

// Flags common to all blocks.
inline constexpr std::uint16_t SKIP_IF_UNKNOWN = 0x4000;  // a rewrite that does not know the block drops it
inline constexpr std::uint16_t LONG_BLOCK = 0x8000;       // a 4-byte data size follows the 7-byte header

// Archive header flags.
inline constexpr std::uint16_t MHD_VOLUME = 0x01;
inline constexpr std::uint16_t MHD_COMMENT = 0x02;
inline constexpr std::uint16_t MHD_LOCK = 0x04;
inline constexpr std::uint16_t MHD_SOLID = 0x08;
inline constexpr std::uint16_t MHD_AUTH = 0x20;
inline constexpr std::uint16_t MHD_PROTECT = 0x40;

// File header flags.
inline constexpr std::uint16_t LHD_SPLIT_BEFORE = 0x01;
inline constexpr std::uint16_t LHD_SPLIT_AFTER = 0x02;
inline constexpr std::uint16_t LHD_PASSWORD = 0x04;
inline constexpr std::uint16_t LHD_COMMENT = 0x08;
inline constexpr std::uint16_t LHD_SOLID = 0x10;
inline constexpr std::uint16_t LHD_DICT_MASK = 0xE0;
inline constexpr int LHD_DICT_SHIFT = 5;
inline constexpr std::uint16_t LHD_DIRECTORY = 0xE0;  // dictionary code 7: a folder entry
inline constexpr std::uint16_t LHD_LARGE = 0x100;     // high halves of both sizes follow the attributes

// Dictionary codes 0 to 4 name 64 KB to 1024 KB; 5 and 6 name no size, 7 marks a folder.
inline constexpr std::uint32_t SMALLEST_DICTIONARY_KB = 64;
inline constexpr int LARGEST_DICTIONARY_CODE = 4;

// Host systems; the writers always store HOST_WIN32.
inline constexpr std::uint8_t HOST_MSDOS = 0;
inline constexpr std::uint8_t HOST_OS2 = 1;
inline constexpr std::uint8_t HOST_WIN32 = 2;
inline constexpr std::uint8_t HOST_UNIX = 3;
inline constexpr std::uint8_t HOST_MACOS = 4;
inline constexpr std::uint8_t HOST_BEOS = 5;

// Methods, from stored to best compression.
inline constexpr std::uint8_t METHOD_STORE = 0x30;
inline constexpr std::uint8_t METHOD_FASTEST = 0x31;
inline constexpr std::uint8_t METHOD_FAST = 0x32;
inline constexpr std::uint8_t METHOD_NORMAL = 0x33;
inline constexpr std::uint8_t METHOD_GOOD = 0x34;
inline constexpr std::uint8_t METHOD_BEST = 0x35;

// Versions needed to extract: ten times the major plus the minor version.
inline constexpr std::uint8_t UNPACK_VERSION_OLD_10 = 10;  // mapped from old-format entries
inline constexpr std::uint8_t UNPACK_VERSION_OLD_13 = 13;  // mapped from old-format entries of version 2
inline constexpr std::uint8_t UNPACK_VERSION_15 = 15;      // file comments, older entries
inline constexpr std::uint8_t UNPACK_VERSION = 20;         // what the writers store
inline constexpr std::uint8_t UNPACK_VERSION_LARGE = 26;   // what the writers store with LHD_LARGE

// Subblock subtypes.
inline constexpr std::uint16_t SUBBLOCK_EA = 0x100;  // extended attributes
inline constexpr std::uint16_t SUBBLOCK_OWNER = 0x101;
inline constexpr std::uint16_t SUBBLOCK_MAC_INFO = 0x102;
inline constexpr std::uint16_t SUBBLOCK_EA_ALT = 0x103;  // a second kind of extended attributes, same layout

// Fixed sizes of the headers, in bytes.
inline constexpr std::size_t MARKER_SIZE = 7;
inline constexpr std::size_t BLOCK_HEADER_SIZE = 7;
inline constexpr std::size_t LONG_BLOCK_HEADER_SIZE = 11;  // with the data size
inline constexpr std::size_t ARCHIVE_HEADER_SIZE = 13;
inline constexpr std::size_t COMMENT_HEADER_SIZE = 13;
inline constexpr std::size_t FILE_HEADER_SIZE = 32;
inline constexpr std::size_t FILE_HEADER_LARGE_SIZE = 40;
inline constexpr std::size_t SUBBLOCK_HEADER_SIZE = 14;  // with data size, subtype and level
inline constexpr std::size_t SUBBLOCK_EA_SIZE = 24;
inline constexpr std::size_t SUBBLOCK_OWNER_SIZE = 18;  // before the two names
inline constexpr std::size_t SUBBLOCK_MAC_INFO_SIZE = 22;
inline constexpr std::size_t RECOVERY_HEADER_SIZE = 26;
inline constexpr std::size_t AUTH_OLD_HEADER_SIZE = 14;  // before the authenticity data
inline constexpr std::size_t AUTH_HEADER_SIZE = 15;      // before the names and the signature
inline constexpr std::size_t AUTH_SIGNATURE_SIZE = 167;  // header size = names + 15 + 167 = names + 182
inline constexpr std::size_t OLD_ARCHIVE_HEADER_SIZE = 7;
inline constexpr std::size_t OLD_FILE_HEADER_SIZE = 21;

// The longest name the reader keeps; longer stored names are cut to it.
inline constexpr std::size_t MAX_STORED_NAME = 1023;

// Comments the comment decoders can read.
inline constexpr std::uint8_t COMMENT_VERSION_MIN = 15;
inline constexpr std::uint8_t COMMENT_VERSION_MAX = 26;

// Recovery record.
inline constexpr std::uint8_t RECOVERY_VERSION = 20;
inline constexpr std::uint32_t RECOVERY_SECTOR_SIZE = 512;

// Old 1.x layout.
inline constexpr std::uint8_t OLD_MHD_PACKED_COMMENT = 0x10;
inline constexpr std::uint8_t OLD_MHD_KEPT_FLAGS = 0x3F;  // bits 0x01 to 0x20
inline constexpr std::uint8_t OLD_MAX_METHOD = 7;
inline constexpr std::uint8_t OLD_MAX_NAME = 80;
inline constexpr std::uint8_t OLD_MAX_VERSION = 20;

}  // namespace qob
