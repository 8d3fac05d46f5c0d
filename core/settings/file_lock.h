#pragma once
// An advisory lock that two copies of the program (two windows, the window program and
// the console archiver) take around a read-change-write of a shared file, so that
// neither loses the other's change.

namespace qob {

class FileLock {
public:
  // Locks the open descriptor exclusively. The wait is bounded (about two seconds): a
  // program that hangs while holding the lock must not freeze the others, which then go
  // on without it.
  explicit FileLock(int descriptor);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

private:
  int Descriptor;
  bool Locked = false;
};

}  // namespace qob
