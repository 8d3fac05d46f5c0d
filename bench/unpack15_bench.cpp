// Throughput of the decoder for older (version-15) streams, in bytes of output per
// second. The streams come from the tests' own encoder for that version, over text-like
// data made from a fixed word list: archives of that generation held mostly text.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/memory_unpack_io.h"
#include "codec/unpack/unpack.h"
#include "tests/support/v15_encoder.h"

namespace {

std::vector<std::uint8_t> TextLikeData(std::size_t size) {
  static const char* const words[] = {"the ",    "archive ", "of ",      "records ", "and ",
                                      "files ",  "were ",    "kept ",    "in ",      "order ",
                                      "\n",      "report ",  "2024 ",    "total: ",  "sum "};
  std::vector<std::uint8_t> data;
  data.reserve(size);
  std::uint32_t state = 12345;
  while (data.size() < size) {
    state = state * 1664525u + 1013904223u;
    const char* word = words[(state >> 16) % (sizeof words / sizeof *words)];
    for (const char* c = word; *c != '\0' && data.size() < size; ++c)
      data.push_back(static_cast<std::uint8_t>(*c));
  }
  return data;
}

void UnpackVersion15Text(benchmark::State& state) {
  constexpr std::size_t SIZE = 4 << 20;
  static const std::vector<std::uint8_t> packed = qob::test::EncodeVersion15(TextLikeData(SIZE));
  qob::bench::MemoryUnpackIO io(packed);
  qob::Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  for (auto _ : state) {
    io.Rewind();
    unpack.SetUnpackedSize(SIZE);
    unpack.Decode(false, false);
    if (io.Written != static_cast<std::int64_t>(SIZE) || unpack.IsDamaged())
      state.SkipWithError("the stream did not decode");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(SIZE));
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(SIZE);
}
BENCHMARK(UnpackVersion15Text)->Unit(benchmark::kMillisecond);

}  // namespace
