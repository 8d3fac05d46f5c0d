// Arbitrary bytes through the decoder (layout in unpack_fuzz_input.h): one file, or a
// file and a solid second file, pushed or pulled, in the current format or version 15. Beyond the sanitizers' checks the run
// fails when a file produces more than its unpacked size or a resumed decode makes no
// progress (a pull-mode consumer would spin forever).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/common/stream_handover.h"
#include "codec/unpack/unpack.h"
#include "tests/fuzz/unpack_fuzz_input.h"

namespace {

class FuzzIO : public qob::UnpackIO {
public:
  FuzzIO(const std::uint8_t* data, std::size_t size) : Data(data), Left(size) {}

  int ReadPacked(std::uint8_t* buffer, int count) override {
    const std::size_t n = Left < static_cast<std::size_t>(count) ? Left : static_cast<std::size_t>(count);
    if (n > 0) std::memcpy(buffer, Data, n);
    Data += n;
    Left -= n;
    return static_cast<int>(n);
  }

  void WriteUnpacked(const std::uint8_t* data, std::size_t count) override {
    // Touch both ends, so that a piece reaching outside the window shows at once.
    if (count > 0) Sum += data[0] + data[count - 1];
    Written += count;
    if (Suspend != nullptr) Suspend->SetSuspended(true);
  }

  const std::uint8_t* Data;
  std::size_t Left;
  std::uint64_t Written = 0;
  std::uint64_t Sum = 0;
  qob::Unpack* Suspend = nullptr;
};

void DecodeFile(qob::Unpack& unpack, FuzzIO& io, std::int64_t size, bool currentFormat, bool solid, bool pull) {
  io.Written = 0;
  unpack.SetUnpackedSize(size);
  if (!pull) {
    unpack.Decode(currentFormat, solid);
  } else {
    io.Suspend = &unpack;
    while (!unpack.IsFinished()) {
      const std::uint64_t before = io.Written;
      unpack.Decode(currentFormat, solid);
      if (!unpack.IsFinished() && io.Written == before) __builtin_trap();
    }
    unpack.SetSuspended(false);
    io.Suspend = nullptr;
  }
  if (!unpack.IsFinished() || io.Written > static_cast<std::uint64_t>(size)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < qob::fuzz::UNPACK_HEADER) return 0;
  const std::uint8_t* packed = data + qob::fuzz::UNPACK_HEADER;
  const std::size_t packedSize = size - qob::fuzz::UNPACK_HEADER;
  const qob::fuzz::UnpackRun run = qob::fuzz::ReadUnpackHeader(data, packedSize);

  // One window for all runs: a fresh 1 MB allocation per run costs more in page faults
  // than the decoding. AttachWindow zeroes it, so runs stay independent.
  static std::vector<std::uint8_t> window(qob::stream::WINDOW_SIZE);
  FuzzIO io(packed, run.FirstPacked);
  qob::Unpack unpack(&io);
  unpack.AttachWindow(window.data());
  DecodeFile(unpack, io, run.FirstSize, !run.Version15, false, run.PullMode);
  if (run.SecondFile) {
    io.Data = packed + run.FirstPacked;
    io.Left = packedSize - run.FirstPacked;
    DecodeFile(unpack, io, run.SecondSize, !run.Version15, true, run.PullMode);
  }
  qob::StreamHandover handover;
  unpack.ExportState(handover);
  return 0;
}
