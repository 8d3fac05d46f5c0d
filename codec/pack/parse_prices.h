#pragma once
// What method 5's parse needs besides the window: the price in bits of every command it
// may choose, taken from the code lengths of the block coder's last tables, and the node
// of each position of the parse window.

#include <array>
#include <cstdint>

#include "codec/common/stream_format.h"

namespace qob::pack {

// Positions the parse weighs together before it codes them.
inline constexpr std::uint32_t PARSE_WINDOW = 2048;
// Chain steps of the search at each position. The parse searches every position where
// the greedy coder searches one per match and its look-ahead: 8 steps keep method 5's
// time within about 1.6 times the greedy coder's, and deeper walks bought little
// (on C headers 32 steps packed 0.6 % smaller at 1.7 times the time of 8).
inline constexpr int PARSE_CHAIN_DEPTH = 8;

struct ParsePrices {
  std::array<std::uint32_t, 256> Literal{};        // by byte
  std::array<std::uint32_t, 256> Short{};          // length 2, by distance - 1
  std::array<std::uint32_t, 256> LongLength{};     // by length code: its symbol and extra bits
  std::array<std::uint32_t, 48> Distance{};        // by distance slot: its symbol and extra bits
  std::array<std::uint32_t, 256> HistoryLength{};  // by length code
  std::array<std::uint32_t, 4> History{};          // by history number
  std::uint32_t Repeat = 0;

  // From the lengths of the main, distance and history-length tables one after the
  // other; null for the estimate a stream starts from.
  void Update(const std::uint8_t* lengths);
};

// The cheapest way found to the position: the command that reaches it (Distance 0 for a
// literal) and the distance history after it, newest first, with the last match's length.
struct ParseNode {
  std::uint32_t Price;
  std::uint32_t Distance;
  std::uint32_t Length;
  std::array<std::uint32_t, 4> Recent;
  std::uint32_t LastDistance;
  std::uint32_t LastLength;
};

}  // namespace qob::pack
