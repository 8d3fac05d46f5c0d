#pragma once
// Synthetic packed streams for the decoder's benchmarks, until real data packed by the
// compressor takes their place: a command sequence shaped like text or like sound is
// coded with Huffman tables built from its own symbol counts, one set per block of
// commands, as a compressor would.

#include <cstdint>
#include <vector>

namespace qob::bench {

struct SyntheticStream {
  std::vector<std::uint8_t> Packed;
  std::int64_t UnpackedSize = 0;
};

// Text-like: words from a small vocabulary, so that about matchShare of the output comes
// from matches (mostly near, some far, some from the distance history).
SyntheticStream MakeTextStream(std::int64_t unpackedSize, double matchShare, std::uint32_t seed);

// Sound-like: interleaved channels of small prediction errors.
SyntheticStream MakeAudioStream(std::int64_t unpackedSize, int channels, std::uint32_t seed);

}  // namespace qob::bench
