#pragma once
// UnpackIO over memory: packed bytes from a vector, decoded bytes into a vector, with the
// requests and flushed pieces recorded, a switch for read errors and the pull-mode
// suspension that CodecIO performs.

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/unpack/unpack.h"
#include "codec/unpack/unpack_io.h"

namespace qob::test {

class MemoryIO : public UnpackIO {
public:
  struct Piece {
    const std::uint8_t* Data;
    std::size_t Size;
  };

  explicit MemoryIO(std::vector<std::uint8_t> packed = {}) { NextFile(std::move(packed)); }

  void NextFile(std::vector<std::uint8_t> packed) {
    Packed = std::move(packed);
    ReadOffset = 0;
  }

  int ReadPacked(std::uint8_t* buffer, int count) override {
    Requests.push_back(count);
    if (FailReadsFrom >= 0 && static_cast<int>(Requests.size()) > FailReadsFrom) return -1;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), Packed.size() - ReadOffset);
    if (n > 0) std::memcpy(buffer, Packed.data() + ReadOffset, n);
    ReadOffset += n;
    return static_cast<int>(n);
  }

  void WriteUnpacked(const std::uint8_t* data, std::size_t count) override {
    Pieces.push_back({data, count});
    Output.insert(Output.end(), data, data + count);
    if (SuspendTarget != nullptr) SuspendTarget->SetSuspended(true);
  }

  std::vector<std::uint8_t> Packed;
  std::size_t ReadOffset = 0;
  std::vector<std::uint8_t> Output;
  std::vector<int> Requests;
  std::vector<Piece> Pieces;
  int FailReadsFrom = -1;           // reads after this many return -1
  Unpack* SuspendTarget = nullptr;  // set: each write suspends the decoder (pull mode)
};

// Decodes one non-solid file in one call.
inline std::vector<std::uint8_t> DecodeFile(const std::vector<std::uint8_t>& packed, std::int64_t size,
                                            bool* damaged = nullptr) {
  MemoryIO io(packed);
  Unpack unpack(&io);
  unpack.AttachWindow(nullptr);
  unpack.SetUnpackedSize(size);
  unpack.Decode(true, false);
  if (damaged != nullptr) *damaged = unpack.IsDamaged();
  return io.Output;
}

}  // namespace qob::test
