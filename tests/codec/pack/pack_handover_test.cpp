// Continuing a solid stream that a decoder has read: the decoder decodes the old files
// into the compressor's window and hands over its state, the compressor codes new files
// as if it had written the old ones, and the whole run decodes as one solid stream.

#include <gtest/gtest.h>

#include <string>

#include "tests/codec/pack/pack_test_support.h"

namespace qob::test {
namespace {

constexpr std::uint32_t KB = 1024;

struct HandoverCase {
  std::string Name;
  std::uint32_t Dictionary;
  std::size_t FirstSize;
  AudioOption Audio = AudioOption::Off;
  int OldMethod = 3, NewMethod = 3;  // the old stream's and the new file's
};

void PrintTo(const HandoverCase& c, std::ostream* os) { *os << c.Name; }

class SolidContinuation : public ::testing::TestWithParam<HandoverCase> {};

TEST_P(SolidContinuation, DecodesAsOneSolidRun) {
  const HandoverCase& c = GetParam();
  const bool audio = c.Audio != AudioOption::Off;
  // The second file repeats a stretch of the first from well back in the dictionary: the
  // rebuilt window and index must hold it.
  const Bytes first = audio ? WaveFile(c.FirstSize, 1) : WithRepeats(c.FirstSize, 1);
  const auto back = static_cast<std::ptrdiff_t>(std::min<std::size_t>(first.size(), c.Dictionary) * 3 / 4);
  Bytes second(first.end() - back, first.end() - back + 20 * KB);
  const Bytes text = TextLike(20 * KB, 2);
  second.insert(second.end(), text.begin(), text.end());
  const PackSettings settings{.Method = c.NewMethod, .Dictionary = c.Dictionary, .Audio = c.Audio};
  PackSettings oldSettings = settings;
  oldSettings.Method = c.OldMethod;
  const PackedFiles old = PackFiles({first}, oldSettings);

  // The add operation: decode the old stream into the compressor's window.
  MemoryPackIO packIo;
  BoundaryQueue queue(packIo);
  Pack pack(c.Dictionary, packIo);
  pack.SetHeaderQueue(&queue);
  pack.SetAudioOption(c.Audio);
  {
    MemoryUnpackIO unpackIo;
    Unpack unpack(&unpackIo);
    unpack.AttachWindow(pack.GetWindow());
    unpackIo.SetPacked(old.Stream.data() + old.Spans[0].first, old.Spans[0].second - old.Spans[0].first);
    unpack.SetUnpackedSize(static_cast<std::int64_t>(first.size()));
    unpack.Decode(true, false);
    ASSERT_TRUE(unpackIo.Output == first);
    StreamHandover state;
    unpack.ExportState(state);
    pack.ImportState(state);
  }
  pack.RebuildIndex();
  packIo.SetSource(second);
  pack.CompressFile(true, settings.Method - 1);
  pack.Flush();
  ASSERT_EQ(queue.Spans.size(), 1u);
  if (!audio) {
    EXPECT_LT(queue.Spans[0].second - queue.Spans[0].first, PackFiles({second}, settings).Stream.size() * 3 / 4);
  }

  // The archive now holds the old file's data followed by the new one's.
  PackedFiles run = old;
  const std::size_t base = run.Stream.size();
  run.Stream.insert(run.Stream.end(), packIo.Packed.begin(), packIo.Packed.end());
  run.Spans.emplace_back(base + queue.Spans[0].first, base + queue.Spans[0].second);
  const auto out = UnpackFiles(run, {first, second}, true);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_TRUE(out[0] == first);
  EXPECT_TRUE(out[1] == second);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, SolidContinuation,
    ::testing::Values(
        // The old stream fits the ring: positions carry over as they are.
        HandoverCase{"FitsTheDictionary", 256 * KB, 100 * KB},
        HandoverCase{"FullSizeDictionary", 1024 * KB, 100 * KB},
        // The dictionary's worth of bytes before the saved position moves to the ring's start.
        HandoverCase{"LongerThanTheDictionary", 64 * KB, 100 * KB},
        // The decoder's window wrapped: the older bytes come from below its 1 MB end.
        HandoverCase{"DecoderWindowWrapped", 256 * KB, 1100 * KB},
        // The old stream ends in an audio block: the new file must first announce LZ tables.
        HandoverCase{"EndsInAudio", 128 * KB, 90 * KB + 3, AudioOption::Auto},
        // The new file's method uses the other match finder: its index is built from the window.
        HandoverCase{"FastAfterThorough", 256 * KB, 200 * KB, AudioOption::Off, 5, 1},
        HandoverCase{"ThoroughAfterFast", 256 * KB, 200 * KB, AudioOption::Off, 2, 4},
        HandoverCase{"FastAfterFastWrapped", 128 * KB, 1100 * KB, AudioOption::Off, 1, 3}),
    [](const auto& info) { return info.param.Name; });

TEST(PackArguments, RejectsUnknownDictionariesAndMethods) {
  MemoryPackIO io;
  for (const std::uint32_t size : {0u, 0x8000u, 0x30000u, 0x200000u}) {
    EXPECT_THROW(Pack(size, io), std::invalid_argument) << size;
  }
  Pack pack(0x10000, io);
  const Bytes data = {1, 2, 3};
  io.SetSource(data);
  EXPECT_THROW(pack.CompressFile(false, 5), std::invalid_argument);
  EXPECT_THROW(pack.CompressFile(false, -1), std::invalid_argument);
}

}  // namespace
}  // namespace qob::test
