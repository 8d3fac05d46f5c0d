#include "codec/unpack/audio_predictor.h"

namespace qob {

namespace {

// The predictor is defined in wrapping signed 32-bit arithmetic. Weights and deltas stay
// small, but a byte count runs on for as long as a solid audio stream does, so every sum
// and product goes through unsigned arithmetic, which wraps without undefined behaviour,
// and is converted back (a modular conversion since C++20).
std::uint32_t U(std::int32_t value) {
  return static_cast<std::uint32_t>(value);
}
std::int32_t S(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}
std::uint32_t Abs(std::uint32_t value) {
  return S(value) < 0 ? 0u - value : value;
}
std::int32_t SignedByte(std::uint32_t value) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

void AdaptWeights(AudioChannel& channel) {
  auto& errors = channel.Errors;
  std::size_t best = 0;
  for (std::size_t i = 1; i < errors.size(); ++i)
    if (U(errors[i]) < U(errors[best])) best = i;
  errors.fill(0);
  if (best == 0) return;
  // Sums 2k-1 and 2k belong to weight k: an odd winner lowers it, an even one raises it,
  // within -17..16.
  std::int32_t* weights[] = {&channel.K1, &channel.K2, &channel.K3, &channel.K4, &channel.K5};
  std::int32_t& weight = *weights[(best - 1) / 2];
  if (best % 2 == 1) {
    if (weight >= -16) --weight;
  } else {
    if (weight < 16) ++weight;
  }
}

}  // namespace

std::uint8_t PredictAudioByte(AudioChannel& channel, std::int32_t& channelDelta, std::uint32_t delta) {
  AudioChannel& r = channel;
  r.ByteCount = S(U(r.ByteCount) + 1);
  r.D4 = r.D3;
  r.D3 = r.D2;
  r.D2 = S(U(r.LastDelta) - U(r.D1));
  r.D1 = r.LastDelta;

  const std::uint32_t sum = 8 * U(r.LastByte) + U(r.K1) * U(r.D1) + U(r.K2) * U(r.D2) + U(r.K3) * U(r.D3) +
                            U(r.K4) * U(r.D4) + U(r.K5) * U(channelDelta);
  const std::int32_t predicted = (S(sum) >> 3) & 0xFF;
  const std::int32_t byte = S(U(predicted) - delta);

  const std::uint32_t d = U(SignedByte(delta)) * 8;
  const std::uint32_t others[] = {U(r.D1), U(r.D2), U(r.D3), U(r.D4), U(channelDelta)};
  auto& e = r.Errors;
  e[0] = S(U(e[0]) + Abs(d));
  for (std::size_t k = 0; k < 5; ++k) {
    e[2 * k + 1] = S(U(e[2 * k + 1]) + Abs(d - others[k]));
    e[2 * k + 2] = S(U(e[2 * k + 2]) + Abs(d + others[k]));
  }

  r.LastDelta = SignedByte(U(byte) - U(r.LastByte));
  channelDelta = r.LastDelta;
  r.LastByte = byte;

  if ((U(r.ByteCount) & 0x1F) == 0) AdaptWeights(r);
  return static_cast<std::uint8_t>(byte);
}

}  // namespace qob
