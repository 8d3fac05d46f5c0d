#include "core/settings/file_lock.h"

#include <errno.h>
#include <sys/file.h>
#include <time.h>

namespace qob {

namespace {

constexpr int LOCK_ATTEMPTS = 200;
constexpr long LOCK_RETRY_NANOSECONDS = 10'000'000;  // 10 ms: 200 attempts wait about 2 s

}  // namespace

FileLock::FileLock(int descriptor) : Descriptor(descriptor) {
  if (Descriptor < 0) return;
  for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
    if (flock(Descriptor, LOCK_EX | LOCK_NB) == 0) {
      Locked = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return;  // the file system has no locks
    timespec pause{0, LOCK_RETRY_NANOSECONDS};
    nanosleep(&pause, nullptr);
  }
}

FileLock::~FileLock() {
  if (Locked) flock(Descriptor, LOCK_UN);
}

}  // namespace qob
