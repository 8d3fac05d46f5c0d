#pragma once
// Self-extracting modules for tests: any bytes, made into what the writers take for a
// program of this system by the test program's own ELF header in front.

#include <string>

namespace qob::test {

// bytes with their first 64 bytes (at least 64 are needed) replaced by the running
// program's ELF header; the length stays.
std::string AsProgram(std::string bytes);

}  // namespace qob::test
