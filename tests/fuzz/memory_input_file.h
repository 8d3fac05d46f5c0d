#pragma once
// The fuzz input as a file: one in-memory descriptor for the whole run, refilled per
// input and opened by name through /proc like any disk file, so the code under test
// reads it through its ordinary file path.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qob::fuzz {

class MemoryInputFile {
 public:
  explicit MemoryInputFile(const char* name) : Descriptor(memfd_create(name, 0)) {}

  // The file's name with data as its whole contents; a failed write leaves it shorter,
  // which is only another input.
  const std::string& Fill(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(Descriptor, 0) != 0) return Path;
    for (std::size_t done = 0; done < size;) {
      ssize_t put = pwrite(Descriptor, data + done, size - done, static_cast<off_t>(done));
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    return Path;
  }

 private:
  int Descriptor;
  std::string Path = "/proc/self/fd/" + std::to_string(Descriptor);
};

}  // namespace qob::fuzz
