// Writes the seed corpus of fuzz_unpack: small valid runs of every kind, made with the
// test-side stream writer and version-15 encoder. Usage: make_unpack_seeds <folder>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/codec/unpack/random_stream.h"
#include "tests/fuzz/unpack_fuzz_input.h"
#include "tests/support/stream_writer.h"
#include "tests/support/v15_encoder.h"

namespace {

using qob::fuzz::UnpackRun;
using qob::test::StreamWriter;
using Bytes = std::vector<std::uint8_t>;

void Save(const std::string& folder, const std::string& name, UnpackRun run, const Bytes& packed) {
  Bytes input(qob::fuzz::UNPACK_HEADER);
  qob::fuzz::WriteUnpackHeader(input.data(), run);
  input.insert(input.end(), packed.begin(), packed.end());
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  std::printf("%s: %zu bytes\n", name.c_str(), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];

  {  // One table and a few literals.
    StreamWriter writer;
    writer.PutLzTables(qob::test::FlatLzLengths());
    for (char c : std::string("seed")) writer.PutLiteral(static_cast<std::uint8_t>(c));
    Save(folder, "literals", {4, 0, 0, false, false, false}, writer.Bytes());
  }
  {  // Every command kind with changing tables.
    const qob::test::StreamScript script = qob::test::RandomStream(5, 6000);
    Save(folder, "commands", {static_cast<std::int64_t>(script.Expected.size()), 0, 0, false, false, false},
         script.Writer.Bytes());
  }
  {  // Three audio channels, then fewer, then LZ again.
    std::mt19937 random(8);
    StreamWriter writer;
    writer.PutAudioTables(3, qob::test::FlatAudioLengths(3));
    for (int i = 0; i < 200; ++i) writer.PutAudioSymbol(i % 3, static_cast<int>(random() % 5));
    writer.PutAudioTableChange(2);
    writer.PutAudioTables(2, qob::test::FlatAudioLengths(2), true);
    for (int i = 0; i < 100; ++i) writer.PutAudioSymbol(i % 2, static_cast<int>(random() % 5));
    writer.PutAudioTableChange(0);
    writer.PutLzTables(qob::test::FlatLzLengths(), true);
    writer.PutLongMatch(40, 33);
    Save(folder, "audio", {340, 0, 0, false, false, false}, writer.Bytes());
  }
  {  // A solid pair, pulled: the first file ends with a table change.
    qob::test::StreamScript script = qob::test::RandomStream(6, 3000);
    const auto firstSize = static_cast<std::int64_t>(script.Expected.size());
    script.Writer.PutTableChange();
    script.Writer.PutLzTables(qob::test::FlatLzLengths(), true);
    script.Writer.AlignToByte();
    const std::size_t firstPacked = script.Writer.Bytes().size();
    for (int i = 0; i < 50; ++i) script.Literal(static_cast<std::uint8_t>('A' + i % 26));
    script.LongMatch(100, 2000);
    Save(folder, "solid-pair", {firstSize, 150, firstPacked, true, true, false}, script.Writer.Bytes());
  }
  {  // Longer than the window, with a match across its end, pulled. Repeats of the last
     // match take one bit each, so the seed stays small.
    std::vector<std::uint8_t> lengths(qob::stream::LZ_TABLE_SIZE, 0);
    lengths[qob::stream::SYM_REPEAT_LAST] = 1;
    lengths['w'] = 2;
    lengths[qob::stream::SYM_LONG_FIRST + 27] = 3;
    lengths[qob::stream::SYM_LONG_FIRST] = 4;
    lengths[qob::stream::SYM_NEW_TABLES] = 4;
    lengths[qob::stream::MAIN_SYMBOLS] = 1;       // distance slot 0
    lengths[qob::stream::MAIN_SYMBOLS + 20] = 1;  // distance slot 20: 1025..1536
    lengths[qob::stream::MAIN_SYMBOLS + qob::stream::DISTANCE_SYMBOLS] = 1;
    StreamWriter writer;
    writer.PutLzTables(lengths);
    writer.PutLiteral('w');
    writer.PutLongMatch(258, 1);
    std::uint32_t size = 1 + 258;
    while (size < qob::stream::WINDOW_SIZE + 1000) {
      writer.PutRepeatLast();
      size += 258;
    }
    writer.PutLongMatch(3, 1100);
    Save(folder, "window-wrap", {size + 3, 0, 0, false, true, false}, writer.Bytes());
  }
  {  // Version 15: text that reaches every kind of command, then a run long enough that
     // the text's repeat after it needs the far code (and the toggle that enables it).
    std::mt19937 random(9);
    std::string text;
    while (text.size() < 3000)
      text += "old archive " + std::to_string(random() % 50) + (random() % 7 ? " " : "\n");
    Bytes data(text.begin(), text.end());
    data.insert(data.end(), 33000, 'z');
    data.insert(data.end(), data.begin() + 1000, data.begin() + 1400);
    Save(folder, "v15-commands", {static_cast<std::int64_t>(data.size()), 0, 0, false, false, true},
         qob::test::EncodeVersion15(data));
  }
  {  // Version 15: a solid pair, pulled; the second file leans on the first one's tables.
    qob::test::Version15Encoder encoder;
    const std::string first = "the first file of a solid run, the first of two; ";
    const std::string second = "the second file of the run reuses the first: " + first + first;
    encoder.Encode(Bytes(first.begin(), first.end()));
    Bytes packed = encoder.FinishFile();
    const std::size_t firstPacked = packed.size();
    encoder.StartFile(true);
    encoder.Encode(Bytes(second.begin(), second.end()));
    const Bytes more = encoder.FinishFile();
    packed.insert(packed.end(), more.begin(), more.end());
    const UnpackRun run{static_cast<std::int64_t>(first.size()),
                        static_cast<std::int64_t>(second.size()),
                        firstPacked,
                        true,
                        true,
                        true};
    Save(folder, "v15-solid-pair", run, packed);
  }
  return 0;
}
