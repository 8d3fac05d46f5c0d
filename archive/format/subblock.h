#pragma once
// The subblock (type 0x77) that belongs to the file header before it: the common header
// with a data size, a 2-byte subtype and a 1-byte level, then the fields of the subtype;
// its data follows the header. The header checksum covers the whole header from offset
// 2, the owner's names included, as a file header's checksum covers its name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_result.h"

namespace qob {

struct SubBlock {
  std::uint16_t HeadCRC = 0;
  std::uint16_t Flags = LONG_BLOCK;
  std::uint16_t HeadSize = 0;
  std::uint32_t DataSize = 0;
  std::uint16_t SubType = 0;
  std::uint8_t Level = 0;

  // SUBBLOCK_EA and SUBBLOCK_EA_ALT.
  std::uint32_t UnpSize = 0;
  std::uint8_t UnpVer = 0;
  std::uint8_t Method = 0;
  std::uint32_t EACRC = 0;

  // SUBBLOCK_OWNER.
  std::string OwnerName;
  std::string GroupName;

  // SUBBLOCK_MAC_INFO.
  std::uint32_t FileType = 0;
  std::uint32_t FileCreator = 0;
};

// Decodes the whole subblock header (HeadSize bytes, not the data after it). Subtypes
// without a known layout give only the common fields.
HeaderResult DecodeSubBlock(std::span<const std::uint8_t> bytes, SubBlock& out);

// The header's bytes for the record's subtype, with LONG_BLOCK set and the header size
// and checksum filled in. Empty when the owner's names do not fit the 16-bit sizes.
std::optional<std::vector<std::uint8_t>> EncodeSubBlock(const SubBlock& block);

}  // namespace qob
