#pragma once
// The adaptive linear predictor of audio blocks, decoding side.

#include <cstdint>

#include "codec/common/audio_channel.h"

namespace qob {

// Turns the coded delta (an audio symbol 0..255) of the next byte of channel into that
// byte and adapts the channel's weights. channelDelta is the decoder's delta of the byte
// before, whatever its channel; it is updated to this byte's delta.
std::uint8_t PredictAudioByte(AudioChannel& channel, std::int32_t& channelDelta, std::uint32_t delta);

}  // namespace qob
