#pragma once
// ByteSource: how every listing reader reads its archive. It holds the file open between
// a reader's Open and Close, takes the file's size when it opens, and never reads beyond
// it: a header whose sizes point past the end gets the bytes that are there (or none),
// so the listing ends at that header instead of reading past the file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace qob {

class ByteSource {
 public:
  // How a read of a fixed number of bytes went.
  enum class Got {
    All,
    Part,     // the file ends inside the bytes asked for
    Nothing,  // the position is at or past the end of the file
    Failed,   // the system refused the read
  };

  ByteSource() = default;
  ~ByteSource();
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  // Opens a regular file for reading (a source that is open is closed first). False,
  // holding nothing, when the file cannot be opened or is no regular file.
  bool Open(const std::string& fileName);
  void Close();
  bool IsOpen() const { return Handle >= 0; }

  // The size the file had when it was opened.
  std::int64_t Size() const { return FileSize; }

  // Reads buffer.size() bytes at position, none of them at or beyond Size(); received,
  // when given, is how many arrived.
  Got ReadAt(std::int64_t position, std::span<std::uint8_t> buffer, std::size_t* received = nullptr) const;

 private:
  int Handle = -1;
  std::int64_t FileSize = 0;
};

}  // namespace qob
