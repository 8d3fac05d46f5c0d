#include "sfx/common/self_path.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace qob {

std::string SelfPath() {
  if (const char* named = std::getenv(SFX_ARCHIVE_VARIABLE); named != nullptr && *named != '\0') {
    std::string path = named;
    unsetenv(SFX_ARCHIVE_VARIABLE);
    return path;
  }
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) return "/proc/self/exe";
  return std::string(path, static_cast<std::size_t>(length));
}

}  // namespace qob
