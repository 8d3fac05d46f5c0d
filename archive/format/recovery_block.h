#pragma once
// The recovery record block header (type 0x78, flags SKIP_IF_UNKNOWN | LONG_BLOCK,
// header size 26): the common header, the version, the number of parity sectors, the
// number of protected 512-byte sectors and "Protect!". The block's data is a 2-byte
// checksum per protected sector followed by the parity sectors, so its data size is
// 2 x DataBlocks + RecSectors x 512 and the record ends where the archive does.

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
  std::uint32_t DataSize = 0;  // 2 * DataBlocks + RecSectors * RECOVERY_SECTOR_SIZE
  std::uint8_t Version = RECOVERY_VERSION;
  std::uint16_t RecSectors = 0;
  std::uint32_t DataBlocks = 0;
};

// The data size the counts call for; above 32 bits when no record can hold them.
std::uint64_t RecoveryDataSize(std::uint32_t dataBlocks, std::uint16_t recSectors);

// A quick test of the type byte and the mark, for a search that tries every position of
// a file before decoding the few that pass. The bytes hold at least the 26 header bytes.
bool MayBeRecoveryBlock(std::span<const std::uint8_t> bytes);

// Decodes the whole header. A missing mark, or a data size other than the counts call
// for, is HEADER_BROKEN: the recovery data would not be where the counts say.
HeaderResult DecodeRecoveryBlock(std::span<const std::uint8_t> bytes, RecoveryBlock& out);

// The 26 header bytes; the data size is derived from the counts (which must fit it).
std::vector<std::uint8_t> EncodeRecoveryBlock(const RecoveryBlock& block);

}  // namespace qob
