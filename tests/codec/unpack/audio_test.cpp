#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "codec/common/audio_predictor.h"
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

TEST(UnpackAudioTest, CompressorSideCodesBytesToDeltasTheReferenceTurnsBack) {
  // The compressor runs the same predictor from the byte's end. Its state must follow the
  // decoder's exactly, down to the last byte kept as a signed value (which a decoder hands
  // to the compressor when a solid archive grows), and over a run long enough for the
  // weights to move many times.
  std::mt19937 random(5);
  std::array<AudioChannel, 4> channels{};
  std::int32_t channelDelta = 0;
  ReferenceAudio reference;
  int level = 128;
  for (int i = 0; i < 200000; ++i) {
    const int channel = i % 3;
    level = (level + RandomDelta(random)) & 0xFF;
    const auto byte = static_cast<std::uint8_t>(level);
    const std::uint8_t delta = EncodeAudioByte(channels[channel], channelDelta, byte);
    ASSERT_EQ(reference.Next(channel, delta), byte) << "byte " << i;
    ASSERT_EQ(channels[channel].LastByte, reference.Channels[channel].LastByte) << "byte " << i;
  }
  for (int c = 0; c < 3; ++c) {
    const AudioChannel& ours = channels[c];
    const ReferenceChannel& theirs = reference.Channels[c];
    EXPECT_EQ((std::array<std::int64_t, 5>{ours.K1, ours.K2, ours.K3, ours.K4, ours.K5}),
              (std::array<std::int64_t, 5>{theirs.K[0], theirs.K[1], theirs.K[2], theirs.K[3], theirs.K[4]}))
        << "channel " << c;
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
