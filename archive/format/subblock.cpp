/*
 * Decodes and encodes subblock headers, whose fields after the subtype and level depend on the
 * subtype. These are extended attributes (two subtype values share one layout), owner and group
 * names, or a Mac type and creator; any other subtype has nothing more. Encoding picks the header
 * size through the same branches, and the checksum covers the whole header.
 */
#include "archive/format/subblock.h"

#include "archive/format/block_header.h"
#include "archive/format/header_checksum.h"
#include "core/bytes/little_endian.h"

namespace qob {

namespace {

bool IsExtendedAttributes(std::uint16_t subType) {
  return subType == SUBBLOCK_EA || subType == SUBBLOCK_EA_ALT;
}

}  // namespace

HeaderResult DecodeSubBlock(std::span<const std::uint8_t> bytes, SubBlock& out) {
  BlockHeader prefix;
  HeaderResult result = DecodeBlockPrefix(bytes, prefix);
  if (result != HEADER_OK) return result;
  // The subtype sits behind a data size, so a subblock without LONG_BLOCK has no layout.
  if (prefix.HeadType != BLOCK_SUBBLOCK || !(prefix.Flags & LONG_BLOCK) ||
      prefix.HeadSize < SUBBLOCK_HEADER_SIZE)
    return HEADER_BROKEN;
  if (bytes.size() < prefix.HeadSize) return HEADER_TOO_SHORT;

  ByteReader reader(bytes.first(prefix.HeadSize));
  reader.Skip(BLOCK_HEADER_SIZE);
  SubBlock block;
  block.HeadCRC = prefix.HeadCRC;
  block.Flags = prefix.Flags;
  block.HeadSize = prefix.HeadSize;
  block.DataSize = reader.U32();
  block.SubType = reader.U16();
  block.Level = reader.U8();
  // Any other subtype reads no more fields. Bytes up to HeadSize are left unread but still fall
  // under the checksum.
  if (IsExtendedAttributes(block.SubType)) {
    block.UnpSize = reader.U32();
    block.UnpVer = reader.U8();
    block.Method = reader.U8();
    block.EACRC = reader.U32();
  } else if (block.SubType == SUBBLOCK_OWNER) {
    std::uint16_t ownerSize = reader.U16();
    std::uint16_t groupSize = reader.U16();
    // The names follow both lengths: with an owner of 5 bytes and a group of 7, they end at
    // SUBBLOCK_OWNER_SIZE + 12, which must lie within HeadSize.
    block.OwnerName = reader.Text(ownerSize);
    block.GroupName = reader.Text(groupSize);
  } else if (block.SubType == SUBBLOCK_MAC_INFO) {
    block.FileType = reader.U32();
    block.FileCreator = reader.U32();
  }
  // The header is complete, so fields that run past its size are a broken layout.
  if (!reader.Ok()) return HEADER_BROKEN;
  // The layout is checked before the checksum, so a header that is both misshapen and mis-summed
  // reports HEADER_BROKEN. The whole HeadSize is covered here.
  if (!HeaderChecksumMatches(bytes, block.HeadSize)) return HEADER_BAD_CHECKSUM;
  out = std::move(block);
  return HEADER_OK;
}

std::optional<std::vector<std::uint8_t>> EncodeSubBlock(const SubBlock& block) {
  std::size_t size = SUBBLOCK_HEADER_SIZE;
  if (IsExtendedAttributes(block.SubType)) {
    size = SUBBLOCK_EA_SIZE;
  } else if (block.SubType == SUBBLOCK_OWNER) {
    // Each name must fit its 16-bit length field, and then the whole header must fit its 16-bit
    // size. Names of 0xFFF0 bytes each pass the first test but fail the second.
    if (block.OwnerName.size() > 0xFFFF || block.GroupName.size() > 0xFFFF) return std::nullopt;
    size = SUBBLOCK_OWNER_SIZE + block.OwnerName.size() + block.GroupName.size();
    if (size > 0xFFFF) return std::nullopt;
  } else if (block.SubType == SUBBLOCK_MAC_INFO) {
    size = SUBBLOCK_MAC_INFO_SIZE;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  // LONG_BLOCK is forced because the decoder rejects a subblock without it. The 0 checksum is
  // filled in at the end.
  AppendBlockHeader(bytes, {0, BLOCK_SUBBLOCK, static_cast<std::uint16_t>(block.Flags | LONG_BLOCK),
                            static_cast<std::uint16_t>(size), block.DataSize});
  ByteWriter writer(bytes);
  writer.U16(block.SubType);
  writer.U8(block.Level);
  if (IsExtendedAttributes(block.SubType)) {
    writer.U32(block.UnpSize);
    writer.U8(block.UnpVer);
    writer.U8(block.Method);
    writer.U32(block.EACRC);
  } else if (block.SubType == SUBBLOCK_OWNER) {
    writer.U16(static_cast<std::uint16_t>(block.OwnerName.size()));
    writer.U16(static_cast<std::uint16_t>(block.GroupName.size()));
    writer.Text(block.OwnerName);
    writer.Text(block.GroupName);
  } else if (block.SubType == SUBBLOCK_MAC_INFO) {
    writer.U32(block.FileType);
    writer.U32(block.FileCreator);
  }
  StoreHeaderChecksum(bytes, bytes.size());
  return bytes;
}

}  // namespace qob
