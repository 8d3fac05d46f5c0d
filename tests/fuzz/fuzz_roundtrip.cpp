// Fuzz target: any bytes, compressed with a method, dictionary and audio option taken
// from the first input bytes, split into up to three files of a solid group or packed
// one by one, must decode to exactly themselves. A mismatch aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "codec/pack/pack.h"
#include "codec/unpack/unpack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class SourceAndSink : public qob::PackIO, public qob::PackHeaderQueue {
public:
  const std::uint8_t* Source = nullptr;
  std::size_t SourceLeft = 0;
  std::uint32_t ReadLimit = 0xFFFFFFFF;
  Bytes Packed;
  std::vector<std::size_t> Starts, Ends;

  std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t count) override {
    std::size_t n = SourceLeft < count ? SourceLeft : count;
    if (n > ReadLimit) n = ReadLimit;
    if (n > 0) std::memcpy(buffer, Source, n);
    Source += n;
    SourceLeft -= n;
    return static_cast<std::uint32_t>(n);
  }
  void WritePacked(const std::uint8_t* data, std::size_t count) override {
    Packed.insert(Packed.end(), data, data + count);
  }
  void StartFile() override { Starts.push_back(Packed.size()); }
  void FinishFile() override { Ends.push_back(Packed.size()); }
  void BlockEncoded() override {}
};

class PackedReader : public qob::UnpackIO {
public:
  const std::uint8_t* Data = nullptr;
  std::size_t Left = 0;
  Bytes Output;

  int ReadPacked(std::uint8_t* buffer, int count) override {
    const std::size_t n = Left < static_cast<std::size_t>(count) ? Left : static_cast<std::size_t>(count);
    if (n > 0) std::memcpy(buffer, Data, n);
    Data += n;
    Left -= n;
    return static_cast<int>(n);
  }
  void WriteUnpacked(const std::uint8_t* data, std::size_t count) override {
    Output.insert(Output.end(), data, data + count);
  }
};

[[noreturn]] void Mismatch(const char* what, std::size_t file) {
  std::fprintf(stderr, "round trip failed: %s (file %zu)\n", what, file);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int method = data[0] % 5;
  const std::uint32_t dictionary = 0x10000u << ((data[0] / 5) % 5);
  const auto audio = static_cast<qob::AudioOption>(data[1] % 3);
  const bool solid = (data[1] & 0x10) != 0;
  const std::uint32_t readLimit = (data[1] & 0x20) != 0 ? 1u + data[2] : 0xFFFFFFFFu;
  // Up to three files: cut points taken from the third byte.
  const std::uint8_t* payload = data + 3;
  const std::size_t length = size - 3;
  std::vector<std::size_t> cuts = {0, length * (data[2] & 3) / 4, length * ((data[2] >> 2) & 3) / 4, length};
  if (cuts[2] < cuts[1]) cuts[2] = cuts[1];

  // The objects live across inputs, as they do across the files of an operation: a
  // non-solid file must not depend on what the one before left behind.
  static SourceAndSink io;
  static std::unique_ptr<qob::Pack> packs[5];
  static PackedReader reader;
  static qob::Unpack unpack(&reader);
  io.ReadLimit = readLimit;
  io.Packed.clear();
  io.Starts.clear();
  io.Ends.clear();
  auto& slot = packs[(data[0] / 5) % 5];
  if (!slot) slot = std::make_unique<qob::Pack>(dictionary, io);
  qob::Pack& pack = *slot;
  pack.SetHeaderQueue(&io);
  pack.SetAudioOption(audio);
  for (std::size_t f = 0; f + 1 < cuts.size(); ++f) {
    io.Source = payload + cuts[f];
    io.SourceLeft = cuts[f + 1] - cuts[f];
    pack.CompressFile(solid && f > 0, method);
    if (!solid) pack.Flush();
  }
  pack.Flush();
  if (io.Starts.size() != 3 || io.Ends.size() != 3) Mismatch("file boundaries missing", io.Starts.size());

  unpack.AttachWindow(nullptr);
  for (std::size_t f = 0; f < 3; ++f) {
    reader.Data = io.Packed.data() + io.Starts[f];
    reader.Left = io.Ends[f] - io.Starts[f];
    reader.Output.clear();
    const std::size_t expected = cuts[f + 1] - cuts[f];
    unpack.SetUnpackedSize(static_cast<std::int64_t>(expected));
    unpack.Decode(true, solid && f > 0);
    if (reader.Output.size() != expected) Mismatch("length differs", f);
    if (expected > 0 && std::memcmp(reader.Output.data(), payload + cuts[f], expected) != 0)
      Mismatch("bytes differ", f);
  }
  return 0;
}
