#pragma once
// What the decoder hands to the compressor when new files continue an existing solid
// stream: the decoder has decoded the old stream into the compressor's window, and this
// is the rest of its state the compressor needs to go on as if it had written it.

#include <array>
#include <cstdint>

#include "codec/common/audio_channel.h"
#include "codec/common/stream_format.h"

namespace qob {

struct StreamHandover {
  // For the compressor.
  std::array<AudioChannel, stream::MAX_AUDIO_CHANNELS> Channels{};
  std::int32_t CurrentChannel = 0;
  std::int32_t ChannelDelta = 0;
  std::int32_t ChannelCount = 1;
  bool Wrapped = false;        // a flush wrapped past the window's end
  bool HasData = false;        // a flush found something to write
  std::uint32_t SavedPosition = 0;  // the decoder's flush position
  // For the compressor's block coder.
  std::array<std::uint8_t, stream::PREVIOUS_LENGTHS> PreviousLengths{};
  std::uint32_t TableChangeCode = 0;  // code of symbol 269 (or 256 in an audio block)
  std::uint8_t TableChangeLength = 0;
  bool AudioBlock = false;
};

}  // namespace qob
