#pragma once
// Finds stretches of freshly read input that look like sampled sound, and how many
// interleaved byte channels they have, so that the compressor can code them with the
// audio predictor instead of LZ matches. Input is judged in 2 KB chunks; a stretch of
// audio chunks becomes one segment opened by a switch entry (channel count, position)
// and closed by an LZ entry (0, position).

#include <array>
#include <cstdint>

namespace qob::pack {

struct AudioSwitch {
  int Mode = 0;                // 0 = LZ, 1..4 = audio with that many channels
  std::int64_t Position = -1;  // -1 ends the list
};

inline constexpr int MAX_AUDIO_SWITCHES = 511;
using AudioSwitchList = std::array<AudioSwitch, MAX_AUDIO_SWITCHES + 1>;  // and the end entry

class AudioDetector {
public:
  // Forgets everything seen: a new file begins.
  void Reset();

  // Judges the count bytes at window[start...] (the ring of mask + 1 bytes; the bytes
  // around them are read through the mask). With forced set every chunk is audio.
  // Fills list with the switches, at positions relative to start, and the end entry.
  void Analyze(const std::uint8_t* window, std::uint32_t start, std::uint32_t count, std::uint32_t mask,
               bool forced, AudioSwitchList& list);

private:
  // Channel count a chunk fits best (1..4) and whether it looks like sound.
  struct ChunkVerdict {
    bool Audio = false;
    int Channels = 1;
  };
  ChunkVerdict JudgeChunk(const std::uint8_t* window, std::uint32_t start, std::uint32_t offset, std::uint32_t mask,
                          bool forced);

  // Where each recent byte triple was last seen, by a hash of its bytes: repeated
  // patterns speak for LZ.
  std::array<std::int32_t, 1024> LastSeen{};
  int AudioRun = 0;          // audio chunks in a row, across reads
  bool SegmentOpen = false;  // an audio segment was opened and not yet closed
};

}  // namespace qob::pack
