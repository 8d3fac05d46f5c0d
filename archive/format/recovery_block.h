#pragma once
// The recovery record block header (type 0x78, flags SKIP_IF_UNKNOWN | LONG_BLOCK,
// header size 26): the common header whose data size is the recovery sectors times 512,
// the version, the sector count, the number of protected data blocks and "Protect!".

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/format/header_result.h"

namespace qob {

inline constexpr std::array<std::uint8_t, 8> RECOVERY_MARK = {'P', 'r', 'o', 't', 'e', 'c', 't', '!'};

struct RecoveryBlock {
  std::uint16_t HeadCRC = 0;
  std::uint16_t Flags = SKIP_IF_UNKNOWN | LONG_BLOCK;
  std::uint16_t HeadSize = RECOVERY_HEADER_SIZE;
  std::uint32_t DataSize = 0;  // RecSectors * RECOVERY_SECTOR_SIZE
  std::uint8_t Version = RECOVERY_VERSION;
  std::uint16_t RecSectors = 0;
  std::uint32_t DataBlocks = 0;
};

// Decodes the whole header. A missing mark, or a data size other than the sectors
// times 512, is HEADER_BROKEN: the recovery data would not be where the sectors say.
HeaderResult DecodeRecoveryBlock(std::span<const std::uint8_t> bytes, RecoveryBlock& out);

// The 26 header bytes; the data size is derived from the sector count.
std::vector<std::uint8_t> EncodeRecoveryBlock(const RecoveryBlock& block);

}  // namespace qob
