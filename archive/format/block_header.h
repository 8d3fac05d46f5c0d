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

#include "archive/format/header_result.h"

namespace qob {

struct BlockHeader {
  std::uint16_t HeadCRC = 0;
  std::uint8_t HeadType = 0;
  std::uint16_t Flags = 0;
  std::uint16_t HeadSize = 0;
  std::uint32_t DataSize = 0;  // 0 unless Flags has LONG_BLOCK
};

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
