/*
 * Generates packed streams for the decoder benchmarks. It first draws a random command sequence
 * (or audio deltas), then codes it through the test writer block by block. For each block,
 * PutBlock counts the symbols the commands will use, turns the counts into Huffman code lengths,
 * and writes those tables and then the commands, so each table fits the data it codes. The
 * distance History persists across blocks and advances only while writing, since history matches
 * resolve against distances already coded.
 */
#include "bench/synthetic_stream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

#include "codec/common/stream_format.h"
#include "tests/support/stream_writer.h"

namespace qob::bench {

namespace {

using namespace stream;

constexpr std::size_t COMMANDS_PER_BLOCK = 12000;

struct Command {
  enum Kind { LITERAL, LONG, SHORT, HISTORY } What;
  // Bytes of output the command stands for: 1 for a literal, 2 for a short match, otherwise the
  // match length; MakeTextStream sums these to reach the wanted size.
  std::uint32_t Length;
  std::uint32_t Distance;  // the byte for a literal; the age for a history match
};

// The highest slot whose base is at most value, with bases ascending; values below bases[1] give
// slot 0. With bases {0, 2, 4, 8} and value 5, the loop stops at slot 2 because 8 > 5.
template <typename Bases>
int SlotOf(const Bases& bases, std::uint32_t value) {
  int slot = 0;
  while (slot + 1 < static_cast<int>(bases.size()) && bases[slot + 1] <= value) ++slot;
  return slot;
}

// Extra length, 0 to 2, implied by a far long match: its length slot comes from Length - 3 -
// LongBonus, so generated long lengths start at 3 plus this bonus. HistoryBonus adds one more
// step, giving 0 to 3.
std::uint32_t LongBonus(std::uint32_t distance) {
  return (distance >= LONGER_FROM_1) + (distance >= LONGER_FROM_2);
}
std::uint32_t HistoryBonus(std::uint32_t distance) {
  return (distance >= HISTORY_LONGER_FROM) + LongBonus(distance);
}

// Counts the symbols one block of commands uses and codes it with tables made from them.
// The distance history, newest last; only the last four matter.
struct History {
  // Starts as if 1 to 4 had been pushed with 4 newest: with Count 0, Age(0) reads Ring[3]. The & 3
  // keeps indices in range even when Count wraps.
  std::array<std::uint32_t, 4> Ring{1, 2, 3, 4};
  std::uint32_t Count = 0;
  void push_back(std::uint32_t distance) { Ring[Count++ & 3] = distance; }
  std::uint32_t Age(std::uint32_t age) const { return Ring[(Count - 1 - age) & 3]; }
};

void PutBlock(test::StreamWriter& writer, const std::vector<Command>& block, History& history, bool first) {
  std::vector<std::uint32_t> main(MAIN_SYMBOLS), distance(DISTANCE_SYMBOLS), repeat(REPEAT_SYMBOLS);
  // A copy, so the counting pass can resolve history matches without moving the caller's history;
  // the writing pass below repeats the same pushes on the real one.
  History ring = history;
  for (const Command& c : block) {
    switch (c.What) {
      case Command::LITERAL:
        ++main[c.Distance];
        break;
      case Command::LONG:
        ++main[SYM_LONG_FIRST + SlotOf(LENGTH_BASE, c.Length - 3 - LongBonus(c.Distance))];
        ++distance[SlotOf(DISTANCE_BASE, c.Distance - 1)];
        ring.push_back(c.Distance);
        break;
      case Command::SHORT:
        ++main[SYM_SHORT_FIRST + SlotOf(SHORT_BASE, c.Distance - 1)];
        ring.push_back(c.Distance);
        break;
      case Command::HISTORY: {
        // The age is resolved as the decoder will, and the resolved distance, not the age, becomes
        // newest.
        const std::uint32_t d = ring.Age(c.Distance);
        ++main[SYM_HISTORY_FIRST + c.Distance];
        ++repeat[SlotOf(LENGTH_BASE, c.Length - 2 - HistoryBonus(d))];
        ring.push_back(d);
        break;
      }
    }
  }
  // Counts SYM_NEW_TABLES once so each main table can code it; a later block starts with
  // PutTableChange while these tables are still current.
  ++main[SYM_NEW_TABLES];
  std::vector<std::uint8_t> lengths = test::HuffmanLengths(main);
  for (const auto* counts : {&distance, &repeat}) {
    std::vector<std::uint32_t> used = *counts;
    used[0] += 1;  // every table needs two codes
    used[1] += 1;
    const std::vector<std::uint8_t> part = test::HuffmanLengths(used);
    lengths.insert(lengths.end(), part.begin(), part.end());
  }
  // The first block has no earlier tables to change from, so only later blocks write the marker.
  if (!first) writer.PutTableChange();
  writer.PutLzTables(lengths, !first);
  for (const Command& c : block) {
    switch (c.What) {
      case Command::LITERAL:
        writer.PutLiteral(static_cast<std::uint8_t>(c.Distance));
        break;
      case Command::LONG:
        writer.PutLongMatch(c.Length, c.Distance);
        history.push_back(c.Distance);
        break;
      case Command::SHORT:
        writer.PutShortMatch(c.Distance);
        history.push_back(c.Distance);
        break;
      case Command::HISTORY: {
        const std::uint32_t d = history.Age(c.Distance);
        writer.PutHistoryMatch(static_cast<int>(c.Distance), c.Length, d);
        history.push_back(d);
        break;
      }
    }
  }
}

}  // namespace

SyntheticStream MakeTextStream(std::int64_t unpackedSize, double matchShare, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const std::string letters = "etaoinshrdlucmfwypvbgkjqxz      ..,,\n";
  History history;
  test::StreamWriter writer;
  std::vector<Command> block;
  std::int64_t produced = 0;
  bool first = true;
  while (produced < unpackedSize) {
    const std::int64_t left = unpackedSize - produced;
    const double pick = unit(random);
    Command c{Command::LITERAL, 1, static_cast<std::uint8_t>(letters[random() % letters.size()])};
    // Matches begin only after 70000 bytes, more than the largest distance of 65536, so every
    // distance points into output already produced.
    if (produced > 70000 && pick < matchShare) {
      const double kind = unit(random);
      if (kind < 0.12) {
        c = {Command::SHORT, 2, 1 + static_cast<std::uint32_t>(random() % 256)};
      } else if (kind < 0.35) {
        const auto age = static_cast<std::uint32_t>(random() % 4);
        c = {Command::HISTORY, 0, age};
      } else {
        const std::uint32_t d = unit(random) < 0.8 ? 1 + static_cast<std::uint32_t>(random() % 4000)
                                                   : 1 + static_cast<std::uint32_t>(random() % 65536);
        // The free part of the length is exponential with mean 8, capped at 250; the 1e-9 keeps
        // log away from zero. A draw of 0.5 gives about 5.5, truncated to 5, so a match without
        // bonus is 8 long.
        const std::uint32_t length =
            3 + LongBonus(d) +
            static_cast<std::uint32_t>(std::min(250.0, -8 * std::log(unit(random) + 1e-9)));
        c = {Command::LONG, length, d};
      }
    }
    if (c.What == Command::HISTORY) {
      // Lengths must leave room for the bonus of whatever distance the ring holds then;
      // the largest bonus is 3.
      c.Length = 5 + static_cast<std::uint32_t>(random() % 12);
    }
    // A command longer than what is left becomes a one-byte literal, so the total ends exactly at
    // unpackedSize.
    if (c.Length > left) c = {Command::LITERAL, 1, 'x'};
    block.push_back(c);
    produced += c.Length;
    if (block.size() == COMMANDS_PER_BLOCK) {
      PutBlock(writer, block, history, first);
      first = false;
      block.clear();
    }
  }
  if (!block.empty()) PutBlock(writer, block, history, first);
  return {writer.Bytes(), unpackedSize};
}

// One delta per output byte, drawn with deviation 3 and kept to 8 bits, so -2 becomes 254. Symbol
// i belongs to channel i % channels, so channels must be positive. Blocks hold 48000 symbols.
SyntheticStream MakeAudioStream(std::int64_t unpackedSize, int channels, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> error(0, 3);
  test::StreamWriter writer;
  std::vector<int> deltas(static_cast<std::size_t>(unpackedSize));
  for (auto& delta : deltas) delta = static_cast<int>(std::lround(error(random))) & 0xFF;
  bool first = true;
  for (std::size_t start = 0; start < deltas.size(); start += COMMANDS_PER_BLOCK * 4) {
    const std::size_t end = std::min(deltas.size(), start + COMMANDS_PER_BLOCK * 4);
    std::vector<std::uint32_t> counts(static_cast<std::size_t>(channels) * AUDIO_SYMBOLS);
    for (std::size_t i = start; i < end; ++i) ++counts[(i % channels) * AUDIO_SYMBOLS + deltas[i]];
    std::vector<std::uint8_t> lengths;
    for (int c = 0; c < channels; ++c) {
      std::vector<std::uint32_t> part(counts.begin() + c * AUDIO_SYMBOLS,
                                      counts.begin() + (c + 1) * AUDIO_SYMBOLS);
      // Symbol 0 and the table-change symbol are counted once more, giving every channel's table
      // at least two codes.
      ++part[SYM_AUDIO_NEW_TABLES];
      ++part[0];
      const std::vector<std::uint8_t> coded = test::HuffmanLengths(part);
      lengths.insert(lengths.end(), coded.begin(), coded.end());
    }
    if (!first) writer.PutAudioTableChange(static_cast<int>(start % channels));
    writer.PutAudioTables(channels, lengths, !first);
    first = false;
    for (std::size_t i = start; i < end; ++i)
      writer.PutAudioSymbol(static_cast<int>(i % channels), deltas[i]);
  }
  return {writer.Bytes(), unpackedSize};
}

}  // namespace qob::bench
