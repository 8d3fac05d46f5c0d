#include "core/file/archive_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "core/file/file_system.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

constexpr long WAIT_STEP_NANOSECONDS = 100'000'000;  // 0.1 s between attempts

enum class Attempt { Locked, Busy, NameMoved, Failed };

// One attempt: opens what the name stands for now and locks it without waiting. The
// descriptor is kept only when the lock is held and the name still stands for it.
Attempt TryLock(const std::string& path, int& descriptor) {
  // O_NONBLOCK: the name is a regular file when the caller got here, but a named pipe
  // put in its place must not hold the open for ever.
  const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return Attempt::Failed;
  if (flock(opened, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(opened);
    if (error == EWOULDBLOCK || error == EINTR) return Attempt::Busy;
    // A file system without locks: nothing can be excluded, the rewrite goes on as before.
    errno = error;
    descriptor = -1;
    return error == ENOLCK || error == EOPNOTSUPP ? Attempt::Locked : Attempt::Failed;
  }
  struct stat locked;
  struct stat named;
  if (fstat(opened, &locked) != 0 || stat(path.c_str(), &named) != 0 ||
      FileIdentity::Of(locked) != FileIdentity::Of(named)) {
    ::close(opened);
    return Attempt::NameMoved;
  }
  descriptor = opened;
  return Attempt::Locked;
}

}  // namespace

ArchiveLock::~ArchiveLock() {
  Release();
}

void ArchiveLock::Release() noexcept {
  if (Descriptor < 0) return;
  ::close(Descriptor);  // releases the flock with the last descriptor of the description
  Descriptor = -1;
}

void ArchiveLock::Take(Operation& op, const std::string& path) {
  Release();
  bool waiting = false;
  for (;;) {
    switch (TryLock(path, Descriptor)) {
      case Attempt::Locked:
        return;
      case Attempt::NameMoved:
        continue;  // another writer replaced the archive: lock the file that took its name
      case Attempt::Failed: {
        const int error = errno;
        op.Report(Text(TXT_CANNOT_OPEN, {path}));
        op.ReportSystemError(error);
        op.StopOperation(EXIT_OPEN);
      }
      case Attempt::Busy:
        break;
    }
    if (!waiting) {
      UserInterface& ui = op.Ui();
      if (op.Answers.AssumeYes || !ui.AskYesNo(Text(TXT_ARCHIVE_LOCKED_ASK_WAIT, {path}))) {
        op.Report(Text(TXT_ARCHIVE_LOCKED_BY_OTHER, {path}));
        op.StopOperation(EXIT_LOCKED);
      }
      ui.ShowOperationText(Text(TXT_ARCHIVE_LOCKED_WAITING, {path}));
      waiting = true;
    }
    op.CheckUserBreak();
    timespec pause{0, WAIT_STEP_NANOSECONDS};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace qob
