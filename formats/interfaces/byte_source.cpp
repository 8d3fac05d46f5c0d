/*
 * Reads a regular file by position, with every read clamped to the size taken at Open; after Close
 * the handle is -1 and ReadAt fails.
 */
#include "formats/interfaces/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qob {

ByteSource::~ByteSource() {
  Close();
}

bool ByteSource::Open(const std::string& fileName) {
  // Closing first means reopening leaks no earlier descriptor.
  Close();
  // O_NONBLOCK: opening a named pipe must not wait for a writer; it is refused below.
  const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) return false;
  struct stat st {};
  // Pipes, devices and folders are refused, so Size is always a regular file's size.
  if (::fstat(handle, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(handle);
    return false;
  }
  Handle = handle;
  FileSize = st.st_size;
  ::posix_fadvise(Handle, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

void ByteSource::Close() {
  if (Handle >= 0) ::close(Handle);
  Handle = -1;
  FileSize = 0;
}

ByteSource::Got ByteSource::ReadAt(std::int64_t position, std::span<std::uint8_t> buffer,
                                   std::size_t* received) const {
  if (received) *received = 0;
  if (Handle < 0) return Got::Failed;
  // Past the end an empty buffer still counts as All; any other buffer gets Nothing.
  if (position < 0 || position >= FileSize) return buffer.empty() ? Got::All : Got::Nothing;
  const std::size_t wanted = static_cast<std::size_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(buffer.size()), FileSize - position));
  std::size_t done = 0;
  while (done < wanted) {
    const ssize_t got = ::pread(Handle, buffer.data() + done, wanted - done,
                                static_cast<off_t>(position) + static_cast<off_t>(done));
    if (got < 0) {
      // An interrupted read is retried.
      if (errno == EINTR) continue;
      return Got::Failed;
    }
    if (got == 0) break;  // the file shrank since it was opened
    done += static_cast<std::size_t>(got);
  }
  if (received) *received = done;
  if (done == buffer.size()) return Got::All;
  return done == 0 ? Got::Nothing : Got::Part;
}

}  // namespace qob
