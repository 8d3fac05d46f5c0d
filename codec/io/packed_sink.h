#pragma once
// Where one entry's packed bytes go once they are final (enciphered when the entry has a
// password): straight into the archive, or into a buffer that the archive's writer takes
// later. The compressor's side (CodecIO::WritePacked) writes to a sink and does not know
// which.

#include <cstddef>
#include <cstdint>

namespace qob {

class PackedSink {
 public:
  virtual void TakePacked(const std::uint8_t* data, std::size_t count) = 0;

 protected:
  ~PackedSink() = default;
};

}  // namespace qob
