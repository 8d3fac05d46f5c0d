#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codec/unpack/unpack.h"
#include "tests/codec/unpack/memory_io.h"
#include "tests/codec/unpack/random_stream.h"
#include "tests/codec/unpack/reference_audio.h"
#include "tests/support/stream_writer.h"

namespace qob {
namespace {

using namespace test;
using Bytes = std::vector<std::uint8_t>;

// Audio tables that differ per channel, so that a byte decoded with the wrong channel's
// table goes wrong at once.
std::vector<std::uint8_t> RandomAudioLengths(std::mt19937& random, int channels) {
  std::vector<std::uint8_t> lengths;
  for (int c = 0; c < channels; ++c) {
    const std::vector<std::uint8_t> part = RandomSkewedLengths(random, stream::AUDIO_SYMBOLS);
    lengths.insert(lengths.end(), part.begin(), part.end());
  }
  return lengths;
}

// Deltas of a signal that the predictor mostly gets right: small ones, now and then a jump.
int RandomDelta(std::mt19937& random) {
  const int small = static_cast<int>(random() % 9) - 4;
  return (random() % 16 == 0 ? static_cast<int>(random() % 256) : small) & 0xFF;
}

TEST(UnpackAudioTest, InterleavedChannelsDecodeLikeTheReferencePredictor) {
  for (int channels = 1; channels <= 4; ++channels) {
    std::mt19937 random(channels);
    StreamWriter writer;
    writer.PutAudioTables(channels, RandomAudioLengths(random, channels));
    ReferenceAudio reference;
    Bytes expected;
    for (int i = 0; i < 3000; ++i) {
      const int channel = i % channels;
      const int delta = RandomDelta(random);
      writer.PutAudioSymbol(channel, delta);
      expected.push_back(reference.Next(channel, delta));
    }
    EXPECT_EQ(DecodeFile(writer.Bytes(), static_cast<std::int64_t>(expected.size())), expected)
        << channels << " channels";
  }
}

TEST(UnpackAudioTest, BlocksSwitchBetweenLzAndAudioAndFewerChannelsRestartAtChannelZero) {
  std::mt19937 random(77);
  StreamWriter writer;
  ReferenceAudio reference;
  Bytes expected;
  auto audio = [&](int channel) {
    const int delta = RandomDelta(random);
    writer.PutAudioSymbol(channel, delta);
    expected.push_back(reference.Next(channel, delta));
  };

  writer.PutLzTables(FlatLzLengths());
  for (std::uint8_t byte : {'l', 'z', '!'}) {
    writer.PutLiteral(byte);
    expected.push_back(byte);
  }
  writer.PutTableChange();
  writer.PutAudioTables(3, RandomAudioLengths(random, 3));
  for (int i = 0; i < 101; ++i) audio(i % 3);  // ends after channel 1: channel 2 is next
  writer.PutAudioTableChange(2);
  writer.PutAudioTables(2, RandomAudioLengths(random, 2), true);
  for (int i = 0; i < 100; ++i) audio(i % 2);  // channel 2 is gone: back to channel 0
  writer.PutAudioTableChange(0);
  writer.PutLzTables(FlatLzLengths(), true);
  writer.PutLongMatch(30, 60);  // LZ again, copying audio bytes
  for (int i = 0; i < 30; ++i) expected.push_back(expected[expected.size() - 60]);

  EXPECT_EQ(DecodeFile(writer.Bytes(), static_cast<std::int64_t>(expected.size())), expected);
}

}  // namespace
}  // namespace qob
