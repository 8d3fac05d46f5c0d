#pragma once
// The decoder's I/O for the benchmarks: packed bytes from memory, decoded bytes counted
// and dropped, so that only the decoder is measured.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/unpack/unpack_io.h"

namespace qob::bench {

class MemoryUnpackIO : public UnpackIO {
 public:
  explicit MemoryUnpackIO(const std::vector<std::uint8_t>& packed) : Packed(packed) {}
  // Back to the start of the packed bytes, nothing written.
  void Rewind() {
    Offset = 0;
    Written = 0;
  }

  int ReadPacked(std::uint8_t* buffer, int count) override {
    const std::size_t n = std::min(static_cast<std::size_t>(count), Packed.size() - Offset);
    if (n > 0) std::memcpy(buffer, Packed.data() + Offset, n);
    Offset += n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const std::uint8_t* data, std::size_t count) override {
    benchmark::DoNotOptimize(data);
    Written += static_cast<std::int64_t>(count);
  }

  const std::vector<std::uint8_t>& Packed;
  std::size_t Offset = 0;
  std::int64_t Written = 0;
};

}  // namespace qob::bench
