#pragma once
// The audio predictor written out directly from its definition, in 64-bit arithmetic
// (its values stay far inside 32 bits), to check the decoder's audio bytes and the
// channel state it hands over.

#include <array>
#include <cstdint>
#include <cstdlib>

namespace qob::test {

struct ReferenceChannel {
  std::int64_t K[5] = {};  // K1..K5
  std::int64_t D[4] = {};  // D1..D4
  std::int64_t LastDelta = 0;
  std::int64_t E[11] = {};
  std::int64_t Count = 0;
  std::int64_t LastByte = 0;
};

class ReferenceAudio {
public:
  std::uint8_t Next(int channel, int delta) {
    ReferenceChannel& r = Channels[channel];
    r.Count += 1;
    r.D[3] = r.D[2];
    r.D[2] = r.D[1];
    r.D[1] = r.LastDelta - r.D[0];
    r.D[0] = r.LastDelta;
    const std::int64_t p = 8 * r.LastByte + r.K[0] * r.D[0] + r.K[1] * r.D[1] + r.K[2] * r.D[2] +
                           r.K[3] * r.D[3] + r.K[4] * ChannelDelta;
    const std::int64_t predicted = (p >> 3) & 0xFF;
    const std::int64_t byte = predicted - delta;
    const std::int64_t d = static_cast<std::int8_t>(delta) * 8;
    r.E[0] += std::llabs(d);
    const std::int64_t others[5] = {r.D[0], r.D[1], r.D[2], r.D[3], ChannelDelta};
    for (int k = 0; k < 5; ++k) {
      r.E[2 * k + 1] += std::llabs(d - others[k]);
      r.E[2 * k + 2] += std::llabs(d + others[k]);
    }
    r.LastDelta = static_cast<std::int8_t>(byte - r.LastByte);
    ChannelDelta = r.LastDelta;
    r.LastByte = byte;
    if (r.Count % 32 == 0) {
      int best = 0;
      for (int i = 1; i < 11; ++i)
        if (r.E[i] < r.E[best]) best = i;
      for (auto& e : r.E) e = 0;
      if (best > 0) {
        std::int64_t& k = r.K[(best - 1) / 2];
        if (best % 2 == 1 && k >= -16) --k;
        if (best % 2 == 0 && k < 16) ++k;
      }
    }
    return static_cast<std::uint8_t>(byte & 0xFF);
  }

  std::array<ReferenceChannel, 4> Channels{};
  std::int64_t ChannelDelta = 0;
};

}  // namespace qob::test
