// Compression speed per method (1 Fastest .. 5 Best) on generated input: text-like
// words, stretches that come back near and far, and a little noise.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codec/pack/pack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the same input on every run. The first 4096 bytes are words only, so copies have
// something to reach back into. After that, random() % 10 picks words for 0..6 (70%), a copy for
// 7..8 (20%) and 64 noise bytes for 9 (10%).
Bytes SampleInput(std::size_t size) {
  static const char* const words[] = {"archive", "window", "match", "distance", "of", "the", "stream", "block",
                                      "table", "length", "code", "file", "header", "solid", "and", "to", "in",
                                      "bytes", "packed", "decoder", "with", "for", "each", "when", "static",
                                      "const", "return", "std::uint32_t", "if", "else", "{", "}", ";", "\n"};
  std::mt19937 random(1);
  Bytes out;
  out.reserve(size);
  while (out.size() < size) {
    const auto kind = random() % 10;
    if (kind < 7 || out.size() < 4096) {
      const std::string word = words[random() % std::size(words)];
      out.insert(out.end(), word.begin(), word.end());
      out.push_back(' ');
    } else if (kind < 9) {
      // The distance reaches anywhere back to the start. A distance shorter than the length
      // repeats a short pattern: distance 3 with length 9 copies the last three bytes three times.
      const std::size_t distance = 1 + random() % out.size(), length = 4 + random() % 200;
      const std::size_t from = out.size() - distance;
      for (std::size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
    } else {
      for (int i = 0; i < 64; ++i) out.push_back(static_cast<std::uint8_t>(random()));
    }
  }
  // The last step can overshoot the size, so the input is trimmed back to it.
  out.resize(size);
  return out;
}

// Supplies the input from memory and only counts the packed bytes, so that only the compressor is
// measured.
class CountingIO : public qob::PackIO {
public:
  const Bytes* Source = nullptr;
  std::size_t At = 0;
  std::size_t Written = 0;

  std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t count) override {
    // Returns 0 once At reaches the end of Source, which ends the file for the compressor.
    const std::size_t n = std::min<std::size_t>(count, Source->size() - At);
    std::memcpy(buffer, Source->data() + At, n);
    At += n;
    return static_cast<std::uint32_t>(n);
  }
  void WritePacked(const std::uint8_t*, std::size_t count) override { Written += count; }
};

void CompressMethod(benchmark::State& state) {
  // The input is static: its 8 MiB is built once and shared by all five methods.
  static const Bytes input = SampleInput(8u << 20);
  const int method = static_cast<int>(state.range(0));
  CountingIO io;
  io.Source = &input;
  // The first argument is the dictionary size in bytes, here 1 MiB, the same as qob_packtool's
  // default of 1024 KB.
  qob::Pack pack(0x100000, io);
  for (auto _ : state) {
    // Resetting on every pass compresses the whole input each time and leaves Written holding only
    // the last pass.
    io.At = 0;
    io.Written = 0;
    // Methods 1..5 are passed as 0..4. False starts a fresh stream rather than continuing the
    // previous pass's stream.
    pack.CompressFile(false, method - 1);
    // Flushing ends the stream, so all packed bytes of the pass are counted.
    pack.Flush();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  // The ratio comes from the last pass. Packed size over input size gives, for example, 0.30 for 3
  // MiB out of 10 MiB.
  state.counters["ratio"] = static_cast<double>(io.Written) / static_cast<double>(input.size());
}

// Runs methods 1 through 5, each for at least 2 seconds.
BENCHMARK(CompressMethod)->DenseRange(1, 5)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
