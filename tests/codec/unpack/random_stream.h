#pragma once
// Random valid streams: every command kind, distances near and far (up to the whole
// window), and code tables shaped like real ones (codes up to 15 bits), changed now and
// then as fresh or delta-coded tables.

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "codec/common/stream_format.h"
#include "tests/codec/unpack/stream_script.h"
#include "tests/support/stream_writer.h"

namespace qob::test {

// Every symbol gets a code; skewed counts give long codes to the rare ones.
inline std::vector<std::uint8_t> RandomSkewedLengths(std::mt19937& random, int size) {
  std::vector<std::uint32_t> counts(size);
  for (auto& count : counts) count = 1 + (random() % 64) * (random() % 64) * (random() % 64);
  return HuffmanLengths(counts, 15);
}

inline std::vector<std::uint8_t> RandomLzLengths(std::mt19937& random) {
  std::vector<std::uint8_t> lengths = RandomSkewedLengths(random, stream::MAIN_SYMBOLS);
  for (int size : {stream::DISTANCE_SYMBOLS, stream::REPEAT_SYMBOLS}) {
    const std::vector<std::uint8_t> part = RandomSkewedLengths(random, size);
    lengths.insert(lengths.end(), part.begin(), part.end());
  }
  return lengths;
}

inline StreamScript RandomStream(std::uint32_t seed, std::size_t outputSize) {
  std::mt19937 random(seed);
  StreamScript script;
  script.Writer.PutLzTables(RandomLzLengths(random));
  auto below = [&](std::uint32_t limit) { return static_cast<std::uint32_t>(random() % limit); };
  while (script.Expected.size() < outputSize) {
    const std::size_t left = outputSize - script.Expected.size();
    const std::uint32_t written =
        static_cast<std::uint32_t>(std::min<std::size_t>(script.Expected.size(), stream::WINDOW_SIZE));
    const std::uint32_t kind = below(100);
    // Mostly near distances, some anywhere in what was written, a few past it (zeros).
    auto distance = [&] {
      const std::uint32_t pick = below(10);
      if (pick < 6 || written < 2)
        return 1 + below(std::max<std::uint32_t>(1, std::min<std::uint32_t>(written, 300)) + 8);
      if (pick < 9) return 1 + below(written);
      return 1 + below(stream::WINDOW_SIZE);
    };
    if (kind < 40) {
      script.Literal(static_cast<std::uint8_t>(below(4) == 0 ? below(256) : 'a' + below(16)));
    } else if (kind < 62) {
      const std::uint32_t d = distance();
      const std::uint32_t bonus = (d >= stream::LONGER_FROM_1) + (d >= stream::LONGER_FROM_2);
      const std::uint32_t length = 3 + bonus + (below(3) == 0 ? below(256) : below(12));
      if (length <= left) script.LongMatch(length, d);
    } else if (kind < 72) {
      if (left >= 2)
        script.ShortMatch(1 + below(std::max<std::uint32_t>(1, std::min<std::uint32_t>(written, 256))));
    } else if (kind < 88) {
      if (script.MatchesSoFar() < 4) continue;
      const int age = static_cast<int>(below(4));
      const std::uint32_t d = script.HistoryAt(age);
      const std::uint32_t bonus =
          (d >= stream::HISTORY_LONGER_FROM) + (d >= stream::LONGER_FROM_1) + (d >= stream::LONGER_FROM_2);
      const std::uint32_t length = 2 + bonus + (below(4) == 0 ? below(256) : below(10));
      if (length <= left) script.HistoryMatch(age, length);
    } else if (kind < 97) {
      if (script.MatchesSoFar() > 0 && script.LastMatchLength() <= left) script.RepeatLast();
    } else if (below(20) == 0) {
      script.Writer.PutTableChange();
      script.Writer.PutLzTables(RandomLzLengths(random), below(2) == 0);
    }
  }
  return script;
}

}  // namespace qob::test
