#pragma once
// Memory-backed ends for the compressor and the decoder, and sample data, for round
// trips: files go through Pack into one packed stream, cut into each file's packed data
// at the file boundaries the block coder reports, and come back out of Unpack.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codec/pack/pack.h"
#include "codec/pack/pack_header_queue.h"
#include "codec/pack/pack_io.h"
#include "codec/unpack/unpack.h"
#include "codec/unpack/unpack_io.h"

namespace qob::test {

using Bytes = std::vector<std::uint8_t>;

// Source bytes from memory, packed bytes into memory. readLimit caps each read, as a
// decoder feeding the compressor in pull mode does.
class MemoryPackIO : public PackIO {
public:
  void SetSource(const Bytes& source, std::uint32_t readLimit = 0xFFFFFFFF) {
    Source = &source;
    SourceAt = 0;
    ReadLimit = readLimit;
  }
  std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t count) override;
  void WritePacked(const std::uint8_t* data, std::size_t count) override;

  Bytes Packed;
  // The write of this number (counting from 0) throws, as a full disk or a stop does.
  int FailingWrite = -1;
  // Sizes of the writes, and whether each was followed by zeros up to 16 bytes.
  std::vector<std::size_t> WriteSizes;
  bool PaddingAlwaysZero = true;

private:
  const Bytes* Source = nullptr;
  std::size_t SourceAt = 0;
  std::uint32_t ReadLimit = 0xFFFFFFFF;
};

// Records where each file's packed data begins and ends in the stream.
class BoundaryQueue : public PackHeaderQueue {
public:
  explicit BoundaryQueue(const MemoryPackIO& io) : Io(io) {}
  void StartFile() override;
  void FinishFile() override;
  void BlockEncoded() override { Events.push_back('B'); }

  std::vector<std::pair<std::size_t, std::size_t>> Spans;  // [begin, end) per file
  std::string Events;                                       // S, F and B in call order

private:
  const MemoryPackIO& Io;
};

// One file's packed data in, its bytes out.
class MemoryUnpackIO : public UnpackIO {
public:
  void SetPacked(const std::uint8_t* data, std::size_t size) {
    Packed = data;
    PackedSize = size;
    PackedAt = 0;
    Output.clear();
  }
  int ReadPacked(std::uint8_t* buffer, int count) override;
  void WriteUnpacked(const std::uint8_t* data, std::size_t count) override;

  Bytes Output;

private:
  const std::uint8_t* Packed = nullptr;
  std::size_t PackedSize = 0;
  std::size_t PackedAt = 0;
};

struct PackSettings {
  int Method = 3;  // 1..5
  std::vector<int> Methods{};  // a method per file, in place of Method when given
  std::uint32_t Dictionary = 0x100000;
  AudioOption Audio = AudioOption::Off;
  bool Solid = false;                // the files form one solid group
  std::uint32_t ReadLimit = 0xFFFFFFFF;
};

struct PackedFiles {
  Bytes Stream;
  std::vector<std::pair<std::size_t, std::size_t>> Spans;
  Bytes FileData(std::size_t i) const {
    return Bytes(Stream.begin() + static_cast<std::ptrdiff_t>(Spans[i].first),
                 Stream.begin() + static_cast<std::ptrdiff_t>(Spans[i].second));
  }
};

// Compresses the files as an add operation would: each file flushed on its own, or all
// of them as one solid group flushed at the end.
PackedFiles PackFiles(const std::vector<Bytes>& files, const PackSettings& settings);

// Decodes the files of a packed stream with one Unpack, in order; solid as packed.
std::vector<Bytes> UnpackFiles(const PackedFiles& packed, const std::vector<Bytes>& originals, bool solid);

// Packs the files and expects every byte of each back from the decoder.
void ExpectRoundTrip(const std::vector<Bytes>& files, const PackSettings& settings);

// Sample data, the same for the same seed.
Bytes RandomBytes(std::size_t size, std::uint32_t seed);
Bytes TextLike(std::size_t size, std::uint32_t seed);
Bytes RepeatedByte(std::size_t size, std::uint8_t value);
// Random material in which earlier stretches come back, near and far.
Bytes WithRepeats(std::size_t size, std::uint32_t seed);
// A 16-bit stereo PCM WAV file: a few sine waves and some noise.
Bytes WaveFile(std::size_t size, std::uint32_t seed);

}  // namespace qob::test
