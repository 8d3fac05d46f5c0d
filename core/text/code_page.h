#pragma once
// Conversions between the character set of names and comments stored in QOB archives
// and the character set of the program. On Linux both are UTF-8, so the conversions
// change nothing: every file name survives a round trip, where a fixed legacy code page
// would turn other scripts into "?" and merge distinct names. They stay as named steps so
// that each place where text enters or leaves an archive remains visible.

#include <string>
#include <string_view>

namespace qob {

inline std::string OemToAnsi(std::string_view archiveText) {
  return std::string(archiveText);
}

inline std::string AnsiToOem(std::string_view programText) {
  return std::string(programText);
}

}  // namespace qob
