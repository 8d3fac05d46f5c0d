/*
 * Analyze walks freshly read bytes in 2048-byte chunks and asks JudgeChunk whether each chunk
 * looks like sound and which channel count fits it. It then turns runs of audio chunks into switch
 * entries. JudgeChunk scores a chunk by its byte steps at strides 1 to 4, by how often
 * neighbouring steps change sign, and by how many byte pairs repeat under a 1024-slot hash.
 * LastSeen, AudioRun and SegmentOpen persist across Analyze calls until Reset, so a run or an open
 * segment can continue into the next read.
 */
#include "codec/pack/audio_detector.h"

#include <algorithm>
#include <cstdlib>

namespace qob::pack {
namespace {

constexpr std::uint32_t CHUNK = 2048;
constexpr std::uint32_t SAMPLED = 2000;  // a chunk is judged only when this much of it was read

// Thresholds of the chunk score: audio when below the first, below the second after an
// audio chunk, below the third after a run of audio chunks.
constexpr std::uint64_t AUDIO_SCORE = 8000000;
constexpr std::uint64_t AUDIO_SCORE_AFTER_AUDIO = 17000000;
constexpr std::uint64_t AUDIO_SCORE_IN_RUN = 30000000;
// AudioRun must exceed this, so five audio chunks in a row, before the third threshold applies.
constexpr int LONG_RUN = 4;

}  // namespace

void AudioDetector::Reset() {
  // JudgeChunk treats a stored position of 0 as an empty slot.
  LastSeen.fill(0);
  AudioRun = 0;
  SegmentOpen = false;
}

AudioDetector::ChunkVerdict AudioDetector::JudgeChunk(const std::uint8_t* window, std::uint32_t start,
                                                      std::uint32_t offset, std::uint32_t mask, bool forced) {
  // Positions are relative to start and wrap through mask, so x - 1 at offset 0 reads the ring
  // byte just before start.
  auto v = [&](std::int64_t x) -> int {
    return window[(start + static_cast<std::uint32_t>(x)) & mask];
  };
  // The step between two samples, wrapped to a signed byte as the predictor sees it.
  auto step = [&](std::int64_t to, std::int64_t from) -> int {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(v(to) - v(from)));
  };
  // Nonzero only when the two steps have opposite signs: steps 5 and -3 give 8, steps 5 and 3 give
  // 0.
  auto curvature = [](int first, int second) -> std::uint32_t {
    return (first ^ second) < 0 ? static_cast<std::uint32_t>(std::abs(first - second)) : 0;
  };

  std::uint32_t s1 = 0, t1 = 0;
  std::array<std::uint32_t, 2> s2{}, t2{};
  std::array<std::uint32_t, 3> s3{}, t3{};
  std::array<std::uint32_t, 4> s4{}, t4{};
  std::uint32_t repeats = 0;
  int third = 0;
  // Only the first 4 positions of every 16 bytes are sampled, 500 per chunk; the farthest read, x
  // + 7, stays below offset + SAMPLED.
  for (std::uint32_t group = 0; group < SAMPLED; group += 16) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::int64_t x = offset + group + k;
      const int d1 = step(x, x - 1);
      s1 += static_cast<std::uint32_t>(std::abs(d1));
      t1 += curvature(d1, step(x + 1, x));

      const int e2 = step(x + 1, x - 1);
      s2[x & 1] += static_cast<std::uint32_t>(std::abs(e2));
      t2[x & 1] += curvature(e2, step(x + 3, x + 1));

      const int e3 = step(x + 2, x - 1);
      s3[third] += static_cast<std::uint32_t>(std::abs(e3));
      t3[third] += curvature(e3, step(x + 5, x + 2));
      // Cycles once per sample rather than following x, because the samples skip 12 bytes per
      // group.
      third = third == 2 ? 0 : third + 1;

      const int e4 = step(x + 3, x - 1);
      s4[x & 3] += static_cast<std::uint32_t>(std::abs(e4));
      t4[x & 3] += curvature(e4, step(x + 7, x + 3));

      // Hashes three bytes into 10 bits, but a repeat is confirmed on only two bytes, at x - 1 and
      // x; seen < here also discards entries left by an earlier read that lie ahead of this
      // position.
      const int index = (v(x + 1) ^ v(x) ^ (v(x - 1) << 2)) & 0x3FF;
      const std::int32_t seen = LastSeen[index];
      const auto here = static_cast<std::int32_t>(x - 1);
      LastSeen[index] = here;
      if (seen != 0 && seen < here && v(seen) == v(x - 1) && v(seen + 1) == v(x)) ++repeats;
    }
  }

  const std::array<std::uint32_t, 5> spread{0, s1, s2[0] + s2[1], s3[0] + s3[1] + s3[2],
                                            s4[0] + s4[1] + s4[2] + s4[3]};
  const std::array<std::uint32_t, 5> bend{0, t1, std::min(t2[0], t2[1]), std::min({t3[0], t3[1], t3[2]}),
                                          std::min({t4[0], t4[1], t4[2], t4[3]})};
  // The stride with the smallest total step wins; on a tie the smaller channel count is kept.
  int channels = 1;
  for (int c = 2; c <= 4; ++c) {
    if (spread[c] < spread[channels]) channels = c;
  }
  // In 64 bits: a 32-bit product can wrap around and make noise look like sound.
  const auto c = static_cast<std::uint64_t>(channels);
  const std::uint64_t curve = bend[channels];
  // Example: 2 channels, bend 1500 and 10 repeats give 2 * 1500 * 1500 + 1200000 = 5700000, below
  // AUDIO_SCORE.
  std::uint64_t score = c * curve * curve + repeats * 120000ull;
  // Quiet chunks with few repeats have their score quartered.
  if (c * spread[channels] < 1000 && repeats < 200) score /= 4;

  // forced skips the thresholds but still advances AudioRun.
  const bool audio = forced || score < AUDIO_SCORE || (AudioRun > 0 && score < AUDIO_SCORE_AFTER_AUDIO) ||
                     (AudioRun > LONG_RUN && score < AUDIO_SCORE_IN_RUN);
  AudioRun = audio ? AudioRun + 1 : 0;
  return {audio, channels};
}

void AudioDetector::Analyze(const std::uint8_t* window, std::uint32_t start, std::uint32_t count,
                            std::uint32_t mask, bool forced, AudioSwitchList& list) {
  int entries = 0;
  auto add = [&](int mode, std::uint32_t position) {
    // Entries beyond MAX_AUDIO_SWITCHES are dropped, so the end entry at list[entries] always
    // fits.
    if (entries < MAX_AUDIO_SWITCHES) list[entries++] = {mode, position};
  };
  std::array<int, 5> votes{};
  std::uint32_t runStart = 0;
  bool inRun = false;
  // A run of audio chunks takes the channel count most of its chunks chose.
  auto endRun = [&]() {
    if (!inRun) return;
    inRun = false;
    // While a segment is already open, for example from the previous read, no new switch is added,
    // and the votes are discarded.
    if (!SegmentOpen) {
      int mode = 1;
      for (int c = 2; c <= 4; ++c) {
        // On equal votes the smaller channel count wins.
        if (votes[c] > votes[mode]) mode = c;
      }
      add(mode, runStart);
      SegmentOpen = true;
    }
    votes.fill(0);
  };
  // Only chunks with more than SAMPLED bytes left are judged: count 5000 judges offsets 0 and
  // 2048, not 4096.
  for (std::uint32_t offset = 0; offset + SAMPLED < count; offset += CHUNK) {
    const ChunkVerdict verdict = JudgeChunk(window, start, offset, mask, forced);
    if (verdict.Audio) {
      if (!inRun) runStart = offset;
      inRun = true;
      ++votes[verdict.Channels];
    } else {
      endRun();
      if (SegmentOpen) {
        add(0, offset);
        SegmentOpen = false;
      }
    }
  }
  // A run that reaches the end of the read opens its segment but leaves it open, for the next read
  // to continue.
  endRun();
  // The default entry has Position -1, which ends the list.
  list[entries] = AudioSwitch{};
}

}  // namespace qob::pack
