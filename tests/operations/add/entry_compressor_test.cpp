// Worker threads pack different runs of entries one after another with each compressor,
// so an entry's packed bytes must not depend on what its compressor packed before. The
// files packed first here go on past the end of the one packed next with other bytes
// (the compressor looks a little past the end of what it read), and the entries' ends
// fall at many places of their text.

#include "operations/add/entry_compressor.h"

#include <string>

#include "core/file/file.h"
#include "operations/add/entry_header.h"
#include "tests/operations/add/add_fixture.h"

namespace qob::test {
namespace {

struct Collected final : PackedSink {
  void TakePacked(const std::uint8_t* data, std::size_t count) override { Bytes.append(data, data + count); }
  std::string Bytes;
};

TEST_F(AddTest, AnEntryPacksTheSameWhateverItsCompressorPackedBefore) {
  const std::string text = TextBytes(12000, 5);
  const std::string noise = RandomBytes(12000, 6);
  const FileHeaderRecord header;
  for (int methodIndex = 0; methodIndex < 5; ++methodIndex) {
    // One compressor always packs the text's own continuation first, the other noise.
    EntryCompressor afterText(Op, UsableDictionary(0), AudioOption::Off);
    EntryCompressor afterNoise(Op, UsableDictionary(0), AudioOption::Off);
    const auto pack = [&](EntryCompressor& compressor, const std::string& content) {
      const std::string path = Dir.Write("entry.bin", content);
      File source(Op);
      EXPECT_TRUE(source.Open(path));
      Collected packed;
      compressor.Compress(header, source, static_cast<std::int64_t>(content.size()), methodIndex, packed);
      return packed.Bytes;
    };
    int differing = 0;
    for (std::size_t size = 300; size < 9000; size += 97) {
      const std::string entry = text.substr(0, size);
      pack(afterText, text.substr(0, size + 300));
      pack(afterNoise, noise.substr(0, size + 300));
      if (pack(afterText, entry) != pack(afterNoise, entry)) ++differing;
    }
    EXPECT_EQ(differing, 0) << "method index " << methodIndex;
  }
}

}  // namespace
}  // namespace qob::test
