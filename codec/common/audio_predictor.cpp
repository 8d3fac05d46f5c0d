#include "codec/common/audio_predictor.h"

namespace qob {

namespace {

// The predictor is defined in wrapping signed 32-bit arithmetic. Weights and deltas stay
// small, but a byte count runs on for as long as a solid audio stream does, so every sum
// and product goes through unsigned arithmetic, which wraps without undefined behaviour,
// and is converted back (a modular conversion since C++20).
std::uint32_t WrapToUnsigned(std::int32_t value) {
  return static_cast<std::uint32_t>(value);
}
std::int32_t WrapToSigned(std::uint32_t value) {
  return static_cast<std::int32_t>(value);
}
std::uint32_t WrappedAbs(std::uint32_t value) {
  return WrapToSigned(value) < 0 ? 0u - value : value;
}
std::int32_t SignedByte(std::uint32_t value) {
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(value));
}

// Moves the channel on to its next byte and returns the byte its weights predict (0..255).
inline std::uint32_t PredictNextByte(AudioChannel& r, std::int32_t channelDelta) {
  r.ByteCount = WrapToSigned(WrapToUnsigned(r.ByteCount) + 1);
  r.D4 = r.D3;
  r.D3 = r.D2;
  r.D2 = WrapToSigned(WrapToUnsigned(r.LastDelta) - WrapToUnsigned(r.D1));
  r.D1 = r.LastDelta;
  const auto weighted = [](std::int32_t weight, std::int32_t delta) {
    return WrapToUnsigned(weight) * WrapToUnsigned(delta);
  };
  const std::uint32_t sum = 8 * WrapToUnsigned(r.LastByte) + weighted(r.K1, r.D1) + weighted(r.K2, r.D2) +
                            weighted(r.K3, r.D3) + weighted(r.K4, r.D4) + weighted(r.K5, channelDelta);
  return WrapToUnsigned(WrapToSigned(sum) >> 3) & 0xFF;
}

void AdaptWeights(AudioChannel& channel) {
  auto& errors = channel.Errors;
  std::size_t best = 0;
  for (std::size_t i = 1; i < errors.size(); ++i)
    if (WrapToUnsigned(errors[i]) < WrapToUnsigned(errors[best])) best = i;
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

// Takes in the byte that came after a prediction, as the delta it was coded with, and
// returns it. The byte is kept as the full signed value predicted - delta, not reduced
// to 0..255: only its low 8 bits reach the output and later predictions, but this is
// the state the decoder hands over, so the compressor keeps the same.
inline std::int32_t LearnByte(AudioChannel& r, std::int32_t& channelDelta, std::uint32_t predicted,
                              std::uint32_t delta) {
  const std::int32_t byte = WrapToSigned(predicted - delta);

  // The error each weight's step down (odd sums) or up (even sums) would have made.
  // Written out rather than looped: this runs for every audio byte.
  const std::uint32_t d = WrapToUnsigned(SignedByte(delta)) * 8;
  auto& e = r.Errors;
  const auto add = [](std::int32_t& sum, std::uint32_t error) {
    sum = WrapToSigned(WrapToUnsigned(sum) + WrappedAbs(error));
  };
  add(e[0], d);
  add(e[1], d - WrapToUnsigned(r.D1));
  add(e[2], d + WrapToUnsigned(r.D1));
  add(e[3], d - WrapToUnsigned(r.D2));
  add(e[4], d + WrapToUnsigned(r.D2));
  add(e[5], d - WrapToUnsigned(r.D3));
  add(e[6], d + WrapToUnsigned(r.D3));
  add(e[7], d - WrapToUnsigned(r.D4));
  add(e[8], d + WrapToUnsigned(r.D4));
  add(e[9], d - WrapToUnsigned(channelDelta));
  add(e[10], d + WrapToUnsigned(channelDelta));

  r.LastDelta = SignedByte(WrapToUnsigned(byte) - WrapToUnsigned(r.LastByte));
  channelDelta = r.LastDelta;
  r.LastByte = byte;

  // Every 32 bytes of a channel the weight whose error sum was smallest moves one step.
  if ((WrapToUnsigned(r.ByteCount) & 0x1F) == 0) AdaptWeights(r);
  return byte;
}

}  // namespace

std::uint8_t DecodeAudioByte(AudioChannel& channel, std::int32_t& channelDelta, std::uint32_t delta) {
  const std::uint32_t predicted = PredictNextByte(channel, channelDelta);
  return static_cast<std::uint8_t>(LearnByte(channel, channelDelta, predicted, delta));
}

std::uint8_t EncodeAudioByte(AudioChannel& channel, std::int32_t& channelDelta, std::uint8_t byte) {
  const std::uint32_t predicted = PredictNextByte(channel, channelDelta);
  const auto delta = static_cast<std::uint8_t>(predicted - byte);
  LearnByte(channel, channelDelta, predicted, delta);
  return delta;
}

}  // namespace qob
