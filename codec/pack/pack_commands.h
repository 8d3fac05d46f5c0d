#pragma once
// The byte commands in which the compressor hands its decisions to the block coder, and
// the slot rules that map lengths and distances to symbols of the stream format.

#include <array>
#include <cstdint>

#include "codec/common/stream_format.h"

namespace qob::pack {

// First byte of each command; the operands follow.
inline constexpr std::uint8_t CMD_LITERAL = 0;       // the byte
inline constexpr std::uint8_t CMD_LONG_MATCH = 1;    // length code, distance - 1 as 3 bytes (lowest first)
inline constexpr std::uint8_t CMD_SHORT_MATCH = 2;   // distance - 1 (0..255), length 2
inline constexpr std::uint8_t CMD_REPEAT = 3;        // the last match again
inline constexpr std::uint8_t CMD_HISTORY = 4;       // history number (0 newest), length code
inline constexpr std::uint8_t CMD_FILE_START = 5;
inline constexpr std::uint8_t CMD_FILE_END = 6;
inline constexpr std::uint8_t CMD_AUDIO_START = 7;   // channel count
inline constexpr std::uint8_t CMD_LZ_START = 8;
inline constexpr std::uint8_t CMD_AUDIO_FIRST = 9;   // 9..12: delta byte of channel 0..3
// The counting pass replaces CMD_LONG_MATCH by this plus the distance slot, so that the
// writing pass does not compute the slot again.
inline constexpr std::uint8_t CMD_LONG_SLOTTED = 20;

// The command buffer and the fill at which a block is encoded: the room left takes the
// longest command.
inline constexpr std::uint32_t COMMAND_BUFFER_SIZE = 0x8000;
inline constexpr std::uint32_t BLOCK_FULL = 32753;

// Length slot of a length code (0..255): the slot whose base is the largest not above it.
constexpr std::array<std::uint8_t, 256> MakeLengthSlots() {
  std::array<std::uint8_t, 256> slots{};
  int slot = 0;
  for (int code = 0; code < 256; ++code) {
    while (slot + 1 < static_cast<int>(stream::LENGTH_BASE.size()) && stream::LENGTH_BASE[slot + 1] <= code) ++slot;
    slots[code] = static_cast<std::uint8_t>(slot);
  }
  return slots;
}
inline constexpr std::array<std::uint8_t, 256> LENGTH_SLOT = MakeLengthSlots();

// Short slot of distance - 1 (0..255) for matches of length 2.
constexpr std::array<std::uint8_t, 256> MakeShortSlots() {
  std::array<std::uint8_t, 256> slots{};
  int slot = 0;
  for (int value = 0; value < 256; ++value) {
    while (slot + 1 < static_cast<int>(stream::SHORT_BASE.size()) && stream::SHORT_BASE[slot + 1] <= value) ++slot;
    slots[value] = static_cast<std::uint8_t>(slot);
  }
  return slots;
}
inline constexpr std::array<std::uint8_t, 256> SHORT_SLOT = MakeShortSlots();

// Distance slot of distance - 1 (below 0x100000): the slot whose base is the largest not
// above it.
constexpr int DistanceSlot(std::uint32_t value) {
  if (value < 4) return static_cast<int>(value);
  if (value >= 0x40000) return 36 + static_cast<int>((value - 0x40000) >> 16);
  int top = 31;
  while ((value >> top) == 0) --top;  // top bit; slots 2k+2 and 2k+3 share top bit k+1
  return 2 * top + static_cast<int>((value >> (top - 1)) & 1);
}

static_assert(LENGTH_SLOT[7] == 7 && LENGTH_SLOT[8] == 8 && LENGTH_SLOT[255] == 27);
static_assert(SHORT_SLOT[3] == 0 && SHORT_SLOT[4] == 1 && SHORT_SLOT[255] == 7);
static_assert(DistanceSlot(4) == 4 && DistanceSlot(6) == 5 && DistanceSlot(8) == 6 && DistanceSlot(0x3FFFF) == 35 &&
              DistanceSlot(0x40000) == 36 && DistanceSlot(0xFFFFE) == 47);

}  // namespace qob::pack
