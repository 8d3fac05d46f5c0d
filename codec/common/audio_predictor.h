#pragma once
// The adaptive linear predictor of audio blocks. The decoder and the compressor run this
// one predictor: a byte is coded as its distance below the predicted byte, and both
// sides then adapt the channel's state from the same delta and the same byte, so their
// states stay equal step by step and can be handed from one to the other.

#include <cstdint>

#include "codec/common/audio_channel.h"

namespace qob {

// Decoding: turns the coded delta (an audio symbol 0..255) of the next byte of channel
// into that byte. channelDelta is the delta of the byte before, whatever its channel; it
// is updated to this byte's delta.
std::uint8_t DecodeAudioByte(AudioChannel& channel, std::int32_t& channelDelta, std::uint32_t delta);

// Compressing: the coded delta of byte as the next byte of channel, with the same
// updates as DecodeAudioByte.
std::uint8_t EncodeAudioByte(AudioChannel& channel, std::int32_t& channelDelta, std::uint8_t byte);

}  // namespace qob
