/*
 * Finds the running program's file through the /proc/self/exe link.
 */
#include "sfx/common/self_path.h"

#include <unistd.h>

#include <climits>

namespace qob {

std::string SelfPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminator; a failure or a result that fills the buffer falls back to the
  // link itself.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return "/proc/self/exe";
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace qob
