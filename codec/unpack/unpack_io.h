#pragma once
// What the decoder needs from the outside world: a source of packed bytes and a sink for
// decoded bytes. The decoder never sees files, archives, volumes or ciphers; CodecIO
// implements this for extraction and repacking, and tests implement it over memory.

#include <cstddef>
#include <cstdint>

namespace qob {

class UnpackIO {
public:
  virtual ~UnpackIO() = default;

  // Reads up to count packed bytes of the current file into buffer. Returns the number
  // read, which is less than count only at the end of the file's packed data (0 once it
  // is used up), or -1 on a read error. The decoder asks for 8192 bytes at a file's start
  // and 8160 bytes after that, so every request is a whole number of 16-byte cipher
  // blocks.
  virtual int ReadPacked(std::uint8_t* buffer, int count) = 0;

  // Takes count decoded bytes. The bytes live in the decoder's window and stay unchanged
  // until the decoder runs again, so a pull-mode consumer may keep the pointer and call
  // Unpack::SetSuspended(true) here to make Decode return right after this flush.
  virtual void WriteUnpacked(const std::uint8_t* data, std::size_t count) = 0;
};

}  // namespace qob
