// CRC-32 throughput: every decoded and every compressed byte goes through it.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "codec/checksum/crc32.h"

namespace {

void Crc32Throughput(benchmark::State& state) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
  // The fixed seed gives the same bytes on every run, so figures from different runs stay
  // comparable.
  std::mt19937 random(1);
  for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
  std::uint32_t crc = qob::CRC32_START;
  for (auto _ : state) {
    // Feeding the result back chains the passes into one long stream, and DoNotOptimize stops the
    // loop from being dropped.
    crc = qob::Crc32Update(crc, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Crc32Throughput)->Arg(64)->Arg(4096)->Arg(1 << 20);

}  // namespace
