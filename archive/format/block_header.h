#pragma once
// The common header that starts every block after the marker: checksum (2), type (1),
// flags (2), header size (2), and with LONG_BLOCK a data size (4).
//
// A reader works in two steps: it reads BLOCK_HEADER_SIZE bytes and decodes them with
// DecodeBlockPrefix to learn the type and the header size, then reads the whole header
// and hands it to the decoder of that type (which checks the checksum), or to
// DecodeBlockHeader for a type it passes over.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_result.h"
#include "core/bytes/little_endian.h"

namespace qob {

struct BlockHeader {
  std::uint16_t HeadCRC = 0;
  std::uint8_t HeadType = 0;
  std::uint16_t Flags = 0;
  std::uint16_t HeadSize = 0;
  std::uint32_t DataSize = 0;  // 0 unless Flags has LONG_BLOCK
};

// Where a header's own size stands once its first bytes are read: the reader reads
// PrefixSize bytes, learns the header size from them, and reads the rest. The current
// format's common header has it at offset 5; the older layout's two headers have it
// elsewhere (old_format.h).
struct HeaderSizeField {
  std::size_t PrefixSize;
  std::size_t Offset;
  // The caller has read at least PrefixSize bytes.
  std::uint16_t In(std::span<const std::uint8_t> prefix) const { return LoadLE16(prefix.data() + Offset); }
};
inline constexpr HeaderSizeField BLOCK_HEAD_SIZE_FIELD{BLOCK_HEADER_SIZE, 5};

// The common header's fields as they stand, with none of DecodeBlockPrefix's checks, and
// the data size when LONG_BLOCK is set and the bytes hold it (else 0): for readers that
// make what they can of a damaged archive. False when fewer than 7 bytes are given.
bool ReadBlockFields(std::span<const std::uint8_t> bytes, BlockHeader& out);

// The first 7 bytes. A header size below 7, or below 11 when LONG_BLOCK promises a data
// size inside the header, is HEADER_BROKEN. DataSize is left 0.
HeaderResult DecodeBlockPrefix(std::span<const std::uint8_t> bytes, BlockHeader& out);

// The whole header (at least HeadSize bytes): the prefix and the data size. The checksum
// is not checked, since what it covers depends on the block type.
HeaderResult DecodeBlockHeader(std::span<const std::uint8_t> bytes, BlockHeader& out);

// Appends the 7 or 11 bytes of the common header as they stand in the record.
void AppendBlockHeader(std::vector<std::uint8_t>& out, const BlockHeader& header);

// Where the next block starts: block start + header size + data size. For a file header
// the data size is the joined 64-bit packed size. Empty (the archive is broken here)
// when the header size is below 7, the data size is negative, or the position would not
// lie beyond the block start.
std::optional<std::int64_t> NextBlockPosition(std::int64_t blockStart, std::uint16_t headSize,
                                              std::int64_t dataSize);
inline std::optional<std::int64_t> NextBlockPosition(std::int64_t blockStart, const BlockHeader& header) {
  return NextBlockPosition(blockStart, header.HeadSize, header.DataSize);
}

}  // namespace qob
