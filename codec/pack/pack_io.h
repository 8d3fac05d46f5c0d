#pragma once
// What the compressor needs from the outside world: source bytes in, packed bytes out.
// The compressor knows no files; CodecIO implements this for an operation, the tests over
// memory.

#include <cstddef>
#include <cstdint>

namespace qob {

class PackIO {
public:
  virtual ~PackIO() = default;

  // Delivers up to count source bytes into buffer; 0 means the source is exhausted.
  // Fewer bytes than asked for are no end: the compressor asks again.
  virtual std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t count) = 0;

  // Takes count packed bytes. The bytes after them up to the next multiple of 16 are
  // readable and zero, so that a block cipher may take the rounded-up length as it is.
  virtual void WritePacked(const std::uint8_t* data, std::size_t count) = 0;
};

}  // namespace qob
