// Decoder throughput in bytes of output per second, on synthetic streams (see
// synthetic_stream.h): text-like data with few and with many matches, and sound.

#include <benchmark/benchmark.h>

#include "bench/memory_unpack_io.h"
#include "bench/synthetic_stream.h"
#include "codec/unpack/unpack.h"

namespace {

// The io and decoder are built once; each iteration rewinds the input and resets the size, so only
// decoding is timed. A wrong output size or a damage flag marks the run failed.
void RunDecode(benchmark::State& state, const qob::bench::SyntheticStream& stream) {
  qob::bench::MemoryUnpackIO io(stream.Packed);
  qob::Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  for (auto _ : state) {
    io.Rewind();
    unpack.SetUnpackedSize(stream.UnpackedSize);
    unpack.Decode(true, false);
    if (io.Written != stream.UnpackedSize || unpack.IsDamaged())
      state.SkipWithError("the stream did not decode");
  }
  // Bytes processed turns timings into output bytes per second; ratio is packed over unpacked, 0.4
  // for a stream 40% of its output.
  state.SetBytesProcessed(state.iterations() * stream.UnpackedSize);
  state.counters["ratio"] =
      static_cast<double>(stream.Packed.size()) / static_cast<double>(stream.UnpackedSize);
}

constexpr std::int64_t SIZE = 16 << 20;

void UnpackMostlyLiterals(benchmark::State& state) {
  // The static builds each stream once per process, outside the timed loop; each benchmark uses
  // its own seed.
  static const auto stream = qob::bench::MakeTextStream(SIZE, 0.15, 1);
  RunDecode(state, stream);
}
BENCHMARK(UnpackMostlyLiterals)->Unit(benchmark::kMillisecond);

void UnpackText(benchmark::State& state) {
  static const auto stream = qob::bench::MakeTextStream(SIZE, 0.45, 2);
  RunDecode(state, stream);
}
BENCHMARK(UnpackText)->Unit(benchmark::kMillisecond);

void UnpackAudioTwoChannels(benchmark::State& state) {
  static const auto stream = qob::bench::MakeAudioStream(SIZE / 4, 2, 3);
  RunDecode(state, stream);
}
BENCHMARK(UnpackAudioTwoChannels)->Unit(benchmark::kMillisecond);

}  // namespace
