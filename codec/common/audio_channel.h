#pragma once
// The adaptive linear predictor of audio blocks: one record per interleaved channel.
// The decoder and the compressor run the same predictor, so its state can be handed
// from one to the other when a solid archive is extended.

#include <array>
#include <cstdint>

namespace qob {

struct AudioChannel {
  std::int32_t K1 = 0, K2 = 0, K3 = 0, K4 = 0, K5 = 0;  // weights
  std::int32_t D1 = 0, D2 = 0, D3 = 0, D4 = 0;          // deltas
  std::int32_t LastDelta = 0;
  std::array<std::int32_t, 11> Errors{};  // E0..E10, the error sums that steer the weights
  std::int32_t ByteCount = 0;
  std::int32_t LastByte = 0;  // kept as the full signed value, not reduced to a byte
};

}  // namespace qob
