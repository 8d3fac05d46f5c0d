#include "core/file/beneath_path.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/file/file_system.h"

namespace qob {

namespace {

// Set once openat2 has turned out to be missing (an older kernel) or forbidden (a
// sandbox's system call filter): it is not tried again.
std::atomic<bool> NoOpenat2{false};

constexpr int FOLDER_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;

int OpenPartWithResolver(int folder, const std::string& part) {
  open_how how{};
  how.flags = FOLDER_FLAGS;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  return static_cast<int>(syscall(SYS_openat2, folder, part.c_str(), &how, sizeof how));
}

// One part of the path, never through a link. The error is ELOOP for a link, whichever
// call met it (O_PATH with O_NOFOLLOW would otherwise open the link itself).
int OpenPart(int folder, const std::string& part, BeneathWalk walk) {
  int opened = -1;
  bool tried = false;
  if (walk == BeneathWalk::Best && !NoOpenat2.load(std::memory_order_relaxed)) {
    opened = OpenPartWithResolver(folder, part);
    tried = opened >= 0 || (errno != ENOSYS && errno != EPERM);
    if (!tried) NoOpenat2.store(true, std::memory_order_relaxed);
  }
  if (!tried) opened = openat(folder, part.c_str(), FOLDER_FLAGS | O_NOFOLLOW);
  if (opened >= 0) {
    struct stat st;
    if (fstat(opened, &st) == 0 && S_ISDIR(st.st_mode)) return opened;
    close(opened);
    errno = ENOTDIR;
  }
  const int error = errno;
  struct stat st;
  errno = fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) ? ELOOP : error;
  return -1;
}

OwnedDescriptor OpenDestination(const std::string& destination, bool create) {
  const std::string folder = destination.empty() ? "." : destination;
  int opened = open(folder.c_str(), FOLDER_FLAGS);
  if (opened < 0 && errno == ENOENT && create) {
    CreatePathFolders(folder + "/");
    opened = open(folder.c_str(), FOLDER_FLAGS);
  }
  return OwnedDescriptor(opened);
}

}  // namespace

std::string PathBeneath(const std::string& destination, std::string_view relative) {
  if (destination.empty()) return std::string(relative);
  if (relative.empty()) return destination;
  std::string path = destination;
  if (path.back() != '/') path += '/';
  path.append(relative);
  return path;
}

BeneathFolder OpenFolderBeneath(const std::string& destination, std::string_view relative, bool create,
                                BeneathWalk walk) {
  BeneathFolder result;
  result.Descriptor = OpenDestination(destination, create);
  if (result.Descriptor.Get() < 0) {
    result.Error = errno;
    return result;
  }
  // The resolver refuses a link anywhere on the path as it does part by part, so that a
  // folder that exists is reached in one call. A missing part, a link or any other
  // failure takes the walk below, which makes the parts and names the link.
  if (walk == BeneathWalk::Best && !relative.empty() && !NoOpenat2.load(std::memory_order_relaxed)) {
    const int whole = OpenPartWithResolver(result.Descriptor.Get(), std::string(relative));
    if (whole >= 0) {
      result.Descriptor = OwnedDescriptor(whole);
      return result;
    }
  }
  std::size_t start = 0;
  while (start < relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string part(relative.substr(start, end - start));
    if (!part.empty()) {
      const int folder = result.Descriptor.Get();
      int opened = OpenPart(folder, part, walk);
      // A folder that another process makes at the same moment is as good as ours.
      if (opened < 0 && errno == ENOENT && create &&
          (mkdirat(folder, part.c_str(), 0777) == 0 || errno == EEXIST))
        opened = OpenPart(folder, part, walk);
      if (opened < 0) {
        result.Error = errno;
        if (result.Error == ELOOP) result.LinkMet = PathBeneath(destination, relative.substr(0, end));
        result.Descriptor = OwnedDescriptor(-1);
        return result;
      }
      result.Descriptor = OwnedDescriptor(opened);
    }
    start = end + 1;
  }
  return result;
}

}  // namespace qob
