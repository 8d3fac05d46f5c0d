/*
 * Turns arbitrary bytes into something that starts like an executable of this system, by copying
 * in the running test program's first 64 bytes.
 */
#include "tests/support/program_bytes.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace qob::test {

namespace {

constexpr std::size_t ELF_HEADER = 64;

std::string OwnElfHeader() {
  std::ifstream in("/proc/self/exe", std::ios::binary);
  std::string header(ELF_HEADER, '\0');
  if (!in.read(header.data(), static_cast<std::streamsize>(header.size())))
    throw std::runtime_error("cannot read the test program's own ELF header");
  return header;
}

}  // namespace

std::string AsProgram(std::string bytes) {
  // Read once per process; the input's length never changes.
  static const std::string own = OwnElfHeader();
  if (bytes.size() < ELF_HEADER) throw std::invalid_argument("a module needs room for the ELF header");
  std::copy(own.begin(), own.end(), bytes.begin());
  return bytes;
}

}  // namespace qob::test
