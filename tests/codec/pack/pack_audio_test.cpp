// Audio coding: the detection picks the right stretches, and whatever it picks decodes.

#include <gtest/gtest.h>

#include <string>

#include "tests/codec/pack/pack_test_support.h"

namespace qob::test {
namespace {

constexpr std::uint32_t KB = 1024;

std::size_t PackedSize(const Bytes& file, const PackSettings& settings) {
  return PackFiles({file}, settings).Stream.size();
}

struct AudioCase {
  std::string Name;
  Bytes Data;
  AudioOption Audio;
  std::uint32_t Dictionary;
};

void PrintTo(const AudioCase& c, std::ostream* os) { *os << c.Name; }

class AudioRoundTrip : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioRoundTrip, DecodesToTheOriginal) {
  const AudioCase& c = GetParam();
  ExpectRoundTrip({c.Data}, {.Method = 3, .Dictionary = c.Dictionary, .Audio = c.Audio});
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, AudioRoundTrip,
    ::testing::Values(AudioCase{"WaveAuto", WaveFile(300 * KB + 3, 1), AudioOption::Auto, 1024 * KB},
                      AudioCase{"WaveForced", WaveFile(150 * KB + 1, 2), AudioOption::Forced, 64 * KB},
                      AudioCase{"TextAuto", TextLike(100 * KB, 3), AudioOption::Auto, 256 * KB},
                      // Forcing audio on text still codes every byte right, just less well.
                      AudioCase{"TextForced", TextLike(100 * KB, 4), AudioOption::Forced, 256 * KB},
                      AudioCase{"RandomForced", RandomBytes(70 * KB, 5), AudioOption::Forced, 128 * KB}),
    [](const auto& info) { return info.param.Name; });

TEST(AudioDetection, SoundIsCodedAsAudioAndTextIsNot) {
  const Bytes wave = WaveFile(200 * KB, 6);
  EXPECT_LT(PackedSize(wave, {.Audio = AudioOption::Auto}), PackedSize(wave, {.Audio = AudioOption::Off}) * 8 / 10);
  // No stretch of text looks like sound: the output is the LZ output, byte for byte.
  const Bytes text = TextLike(120 * KB, 7);
  EXPECT_TRUE(PackFiles({text}, {.Audio = AudioOption::Auto}).Stream ==
              PackFiles({text}, {.Audio = AudioOption::Off}).Stream);
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TEST(AudioDetection, SwitchesFromLzToAudioAndBack) {
  // Odd lengths leave the audio channel mid-cycle at each switch; the decoder keeps its
  // channel through LZ stretches, so the coder must too.
  const Bytes mixed = Joined({TextLike(40 * KB + 5, 8), WaveFile(60 * KB + 1, 9), TextLike(30 * KB + 2, 10),
                              WaveFile(50 * KB + 3, 11), TextLike(10 * KB, 12)});
  for (const int method : {1, 5}) {
    SCOPED_TRACE(method);
    ExpectRoundTrip({mixed}, {.Method = method, .Audio = AudioOption::Auto});
  }
  EXPECT_LT(PackedSize(mixed, {.Audio = AudioOption::Auto}), PackedSize(mixed, {.Audio = AudioOption::Off}));
}

TEST(AudioDetection, SolidGroupMixingSoundAndText) {
  // Audio state and tables carry from file to file; each file starts in LZ mode.
  const std::vector<Bytes> files = {WaveFile(40 * KB + 3, 13), TextLike(9 * KB, 14), {'a', 'b', 'c'},
                                    WaveFile(30 * KB + 2, 15), WaveFile(20 * KB + 1, 16)};
  ExpectRoundTrip(files, {.Method = 3, .Audio = AudioOption::Auto, .Solid = true});
  ExpectRoundTrip(files, {.Method = 3, .Dictionary = 64 * KB, .Audio = AudioOption::Forced, .Solid = true});
}

}  // namespace
}  // namespace qob::test
