/*
 * Decodes, encodes and sizes the recovery record header. DecodeRecoveryBlock first checks the
 * common prefix, the type, LONG_BLOCK and the minimum size. It then checks the checksum over the
 * fixed header bytes, and last the mark and that DataSize agrees with RecoveryDataSize.
 * EncodeRecoveryBlock derives DataSize from the same function.
 */
#include "archive/format/recovery_block.h"

#include <algorithm>

#include "archive/format/block_header.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"

namespace qob {

std::uint64_t RecoveryDataSize(std::uint32_t dataBlocks, std::uint16_t recSectors) {
  // Computed in 64 bits so large counts do not wrap: 1000 protected sectors and 10 parity sectors
  // give 2000 + 10 x 512 = 7120.
  return std::uint64_t{2} * dataBlocks + std::uint64_t{recSectors} * RECOVERY_SECTOR_SIZE;
}

namespace {

constexpr std::size_t TYPE_OFFSET = 2;
// The mark fills the last bytes of the fixed header.
constexpr std::size_t MARK_OFFSET = RECOVERY_HEADER_SIZE - RECOVERY_MARK.size();

}  // namespace

bool MayBeRecoveryBlock(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= RECOVERY_HEADER_SIZE && bytes[TYPE_OFFSET] == BLOCK_RECOVERY &&
         std::equal(RECOVERY_MARK.begin(), RECOVERY_MARK.end(), bytes.begin() + MARK_OFFSET);
}

HeaderResult DecodeRecoveryBlock(std::span<const std::uint8_t> bytes, RecoveryBlock& out) {
  BlockHeader prefix;
  HeaderResult result = DecodeBlockPrefix(bytes, prefix);
  if (result != HEADER_OK) return result;
  if (prefix.HeadType != BLOCK_RECOVERY || !(prefix.Flags & LONG_BLOCK) ||
      prefix.HeadSize < RECOVERY_HEADER_SIZE)
    return HEADER_BROKEN;
  if (bytes.size() < prefix.HeadSize) return HEADER_TOO_SHORT;
  // Only the fixed RECOVERY_HEADER_SIZE bytes are covered, even when HeadSize is larger.
  if (!HeaderChecksumMatches(bytes, RECOVERY_HEADER_SIZE)) return HEADER_BAD_CHECKSUM;

  ByteReader reader(bytes.first(RECOVERY_HEADER_SIZE));
  reader.Skip(BLOCK_HEADER_SIZE);
  RecoveryBlock block;
  block.HeadCRC = prefix.HeadCRC;
  block.Flags = prefix.Flags;
  block.HeadSize = prefix.HeadSize;
  block.DataSize = reader.U32();
  block.Version = reader.U8();
  block.RecSectors = reader.U16();
  block.DataBlocks = reader.U32();
  auto mark = reader.Take(RECOVERY_MARK.size());
  if (!std::equal(mark.begin(), mark.end(), RECOVERY_MARK.begin(), RECOVERY_MARK.end())) return HEADER_BROKEN;
  if (block.DataSize != RecoveryDataSize(block.DataBlocks, block.RecSectors)) return HEADER_BROKEN;
  out = block;
  return HEADER_OK;
}

std::vector<std::uint8_t> EncodeRecoveryBlock(const RecoveryBlock& block) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(RECOVERY_HEADER_SIZE);
  // The 0 checksum is a placeholder, replaced once the whole header has been written.
  AppendBlockHeader(bytes, {0, BLOCK_RECOVERY, static_cast<std::uint16_t>(block.Flags | LONG_BLOCK),
                            static_cast<std::uint16_t>(RECOVERY_HEADER_SIZE),
                            static_cast<std::uint32_t>(RecoveryDataSize(block.DataBlocks, block.RecSectors))});
  ByteWriter writer(bytes);
  writer.U8(block.Version);
  writer.U16(block.RecSectors);
  writer.U32(block.DataBlocks);
  writer.Bytes(RECOVERY_MARK);
  StoreHeaderChecksum(bytes, RECOVERY_HEADER_SIZE);
  return bytes;
}

}  // namespace qob
