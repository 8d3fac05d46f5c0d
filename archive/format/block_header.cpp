/*
 * Decodes and encodes the 7- or 11-byte common header, and computes where the next block begins.
 * ReadBlockFields is the unchecked read that the decoders build on. DecodeBlockPrefix adds the
 * minimum-size rule, and DecodeBlockHeader adds the data size once the whole header is present.
 */
#include "archive/format/block_header.h"

#include <algorithm>
#include <limits>

#include "archive/format/block_constants.h"
#include "core/bytes/little_endian.h"

namespace qob {

bool ReadBlockFields(std::span<const std::uint8_t> bytes, BlockHeader& out) {
  ByteReader reader(bytes);
  BlockHeader header;
  header.HeadCRC = reader.U16();
  header.HeadType = reader.U8();
  header.Flags = reader.U16();
  header.HeadSize = reader.U16();
  if (!reader.Ok()) return false;
  // With fewer than 4 bytes left, the data size stays 0 instead of failing.
  if ((header.Flags & LONG_BLOCK) && reader.Remaining() >= 4) header.DataSize = reader.U32();
  out = header;
  return true;
}

HeaderResult DecodeBlockPrefix(std::span<const std::uint8_t> bytes, BlockHeader& out) {
  BlockHeader header;
  // Only the first 7 bytes are passed, so DataSize is never read here and stays 0.
  if (!ReadBlockFields(bytes.first(std::min(bytes.size(), BLOCK_HEADER_SIZE)), header))
    return HEADER_TOO_SHORT;
  std::size_t least = (header.Flags & LONG_BLOCK) ? LONG_BLOCK_HEADER_SIZE : BLOCK_HEADER_SIZE;
  if (header.HeadSize < least) return HEADER_BROKEN;
  out = header;
  return HEADER_OK;
}

HeaderResult DecodeBlockHeader(std::span<const std::uint8_t> bytes, BlockHeader& out) {
  BlockHeader header;
  HeaderResult result = DecodeBlockPrefix(bytes, header);
  if (result != HEADER_OK) return result;
  if (bytes.size() < header.HeadSize) return HEADER_TOO_SHORT;
  // This read is in range: LONG_BLOCK made the prefix check require HeadSize >= 11, and bytes
  // holds at least HeadSize bytes.
  if (header.Flags & LONG_BLOCK) header.DataSize = LoadLE32(bytes.data() + BLOCK_HEADER_SIZE);
  out = header;
  return HEADER_OK;
}

void AppendBlockHeader(std::vector<std::uint8_t>& out, const BlockHeader& header) {
  ByteWriter writer(out);
  writer.U16(header.HeadCRC);
  writer.U8(header.HeadType);
  writer.U16(header.Flags);
  writer.U16(header.HeadSize);
  if (header.Flags & LONG_BLOCK) writer.U32(header.DataSize);
}

std::optional<std::int64_t> NextBlockPosition(std::int64_t blockStart, std::uint16_t headSize,
                                              std::int64_t dataSize) {
  if (headSize < BLOCK_HEADER_SIZE || dataSize < 0 || blockStart < 0) return std::nullopt;
  // A damaged 64-bit size must not overflow into a position before the block. Both
  // subtractions stay in range, since every term is non-negative.
  constexpr std::int64_t LIMIT = std::numeric_limits<std::int64_t>::max();
  // For example, start 100, header 32 and data 1000 give 1132. A start near the int64 maximum is
  // rejected instead of wrapping.
  if (blockStart > LIMIT - headSize - dataSize) return std::nullopt;
  return blockStart + headSize + dataSize;
}

}  // namespace qob
