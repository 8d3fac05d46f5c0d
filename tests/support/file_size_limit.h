#pragma once
// RLIMIT_FSIZE for one scope, with SIGXFSZ ignored: a write past the limit fails with
// EFBIG instead of ending the process, as a full disk fails a write.

#include <signal.h>
#include <sys/resource.h>

namespace qob::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Saved);
    PreviousHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = Saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &Saved);
    signal(SIGXFSZ, PreviousHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit Saved {};
  sighandler_t PreviousHandler = SIG_DFL;
};

}  // namespace qob::test
