#include "core/file/file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "core/file/file_attributes.h"
#include "core/file/raw_descriptor.h"
#include "core/file/temp_sweep.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Deletes name only when it is still the regular file that the object wrote: an output
// that was renamed away, or a device opened for writing such as /dev/null, must not be
// removed by the clean-up. Without the descriptor's identity (it could not be examined)
// the name must at least be a regular file.
void UnlinkIfOurRegularFile(const std::string& name, const struct stat* written) noexcept {
  struct stat byName;
  if (lstat(name.c_str(), &byName) != 0 || !S_ISREG(byName.st_mode)) return;
  if (written != nullptr && (written->st_dev != byName.st_dev || written->st_ino != byName.st_ino)) return;
  unlink(name.c_str());
}

// The identity of an open descriptor, or nullptr when it cannot be examined.
const struct stat* DescriptorIdentity(int descriptor, struct stat& st) noexcept {
  return fstat(descriptor, &st) == 0 ? &st : nullptr;
}

int ToWhence(SeekOrigin origin) {
  switch (origin) {
    case SEEK_FROM_START:
      return SEEK_SET;
    case SEEK_FROM_CURRENT:
      return SEEK_CUR;
    case SEEK_FROM_END:
      return SEEK_END;
  }
  return -1;
}

}  // namespace

File::File(Operation& op) : OperationRef(op) {}

File::~File() {
  DiscardUnfinished();
}

void File::Unregister() noexcept {
  if (Registered) {
    OperationRef.UnregisterCreated(this);
    Registered = false;
  }
}

void File::DiscardUnfinished() noexcept {
  Unregister();
  if (Handle < 0) return;
  int descriptor = Handle;
  Handle = -1;
  if (HandleGivenAway) return;  // the adopting object owns the descriptor and the file
  if (CreatedFlag) {
    struct stat st;
    UnlinkIfOurRegularFile(FileName, DescriptorIdentity(descriptor, st));
  }
  ::close(descriptor);
}

void File::DeleteUnfinished() {
  // The operation has already taken this object out of its table.
  Registered = false;
  DiscardUnfinished();
}

bool File::Open(const std::string& name, bool update) {
  if (IsOpen()) Close();
  FileName = name;
  CreatedFlag = false;
  HandleGivenAway = false;
  // Without O_NONBLOCK a named pipe that nobody writes to would hold the operation in
  // open() for ever; with it such a pipe reads as empty. Reads block as usual afterwards.
  int descriptor = ::open(name.c_str(), (update ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) return false;
  struct stat st;
  const bool known = fstat(descriptor, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    // A folder opens read-only on Linux, but no operation can read it as a file.
    ::close(descriptor);
    errno = EISDIR;
    return false;
  }
  int flags = fcntl(descriptor, F_GETFL);
  if (flags >= 0) fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  // The kernel's first read-ahead already covers a small file: the advice is spared for
  // the thousands of small files of an add.
  constexpr off_t READ_AHEAD_COVERS = 128 * 1024;
  if (!known || st.st_size > READ_AHEAD_COVERS) posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
  Handle = descriptor;
  return true;
}

bool File::OpenLinkText(const std::string& name) {
  if (IsOpen()) Close();
  FileName = name;
  CreatedFlag = false;
  HandleGivenAway = false;
  // readlink cuts a text that does not fit without saying so: grow until it fits.
  std::string text(256, '\0');
  for (;;) {
    const ssize_t got = readlink(name.c_str(), text.data(), text.size());
    if (got < 0) return false;
    if (static_cast<std::size_t>(got) < text.size()) {
      text.resize(static_cast<std::size_t>(got));
      break;
    }
    text.resize(text.size() * 2);
  }
  const int descriptor = memfd_create("qob-link", MFD_CLOEXEC);
  if (descriptor < 0) return false;
  if (!WriteAll(descriptor, text) || lseek(descriptor, 0, SEEK_SET) != 0) {
    const int error = errno;
    ::close(descriptor);
    errno = error;
    return false;
  }
  Handle = descriptor;
  return true;
}

bool File::OpenReporting(const std::string& name) {
  if (Open(name)) return true;
  int error = errno;
  OperationRef.Report(Text(TXT_CANNOT_OPEN, {name}));
  OperationRef.ReportSystemError(error);
  errno = error;
  return false;
}

void File::OpenOrStop(const std::string& name) {
  if (!OpenReporting(name)) OperationRef.StopOperation(EXIT_OPEN);
}

bool File::Create(const std::string& name) {
  // A symbolic link in the output's place is never written through: a link planted
  // between the caller's check and this call could otherwise redirect an extracted
  // file anywhere. Callers that mean to replace a link remove it first.
  return CreateAt(AT_FDCWD, name, name);
}

bool File::CreateAt(int folder, const std::string& leaf, const std::string& name) {
  if (IsOpen()) Close();
  FileName = name;
  CreatedFlag = true;
  HandleGivenAway = false;
  int descriptor = ::openat(folder, leaf.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (descriptor < 0) return false;
  Handle = descriptor;
  Registered = OperationRef.RegisterCreated(this);
  return true;
}

bool File::CreateInMemory(const std::string& name) {
  if (IsOpen()) Close();
  FileName = name;
  CreatedFlag = false;  // no name reaches it: closing is all the clean-up it needs
  HandleGivenAway = false;
  int descriptor = memfd_create("qob", MFD_CLOEXEC);
  if (descriptor < 0) return false;
  Handle = descriptor;
  return true;
}

bool File::OpenStandardOutput() {
  if (IsOpen()) Close();
  FileName = "stdout";
  CreatedFlag = false;
  HandleGivenAway = false;
  const int descriptor = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  if (descriptor < 0) return false;
  Handle = descriptor;
  return true;
}

void File::CreateOrStop(const std::string& name) {
  if (!Create(name)) StopCannotCreate();
}

void File::CreateTempIn(const std::string& folder) {
  if (!CreateWorkFileIn(folder)) StopCannotCreate();
}

void File::StopCannotCreate() {
  const int error = errno;
  OperationRef.Report(Text(TXT_CANNOT_CREATE, {FileName}));
  OperationRef.ReportSystemError(error);
  OperationRef.StopOperation(EXIT_FATAL);
}

bool File::CreateWorkFileIn(const std::string& folder) {
  if (IsOpen()) Close();
  for (const std::string& removed : SweepLeftoverWorkFiles(folder))
    OperationRef.Ui().AddDiagnostic({std::string(), Text(TXT_REMOVED_LEFTOVER_WORK_FILE, {removed}), false});
  std::string name = folder;
  if (!name.empty() && name.back() != '/') name += '/';
  name += WORK_FILE_TEMPLATE;
  // mkostemp picks the six characters and creates the file in one step, so no other
  // process can take the name between the choice and the creation.
  int descriptor = CreateLockedWorkFile(name);
  FileName = name;
  CreatedFlag = true;
  HandleGivenAway = false;
  if (descriptor < 0) return false;
  Handle = descriptor;
  Registered = OperationRef.RegisterCreated(this);
  return true;
}

void File::Close() {
  if (Handle < 0) return;
  int descriptor = Handle;
  Handle = -1;
  if (HandleGivenAway) return;
  Unregister();
  struct stat st;
  const struct stat* written = CreatedFlag ? DescriptorIdentity(descriptor, st) : nullptr;
  if (::close(descriptor) == 0 || errno == EINTR) return;  // Linux releases the descriptor on EINTR
  int error = errno;
  // Data may have been lost on the way to the disk: such an output is not finished.
  if (CreatedFlag) UnlinkIfOurRegularFile(FileName, written);
  errno = error;
  OperationRef.RaiseError(ErrorKind::Close, EXIT_FATAL);
}

bool File::Delete() {
  if (Handle >= 0) {
    int descriptor = Handle;
    Handle = -1;
    Unregister();
    if (!HandleGivenAway) ::close(descriptor);
  }
  return unlink(FileName.c_str()) == 0;
}

std::size_t File::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = ::read(Handle, out + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      OperationRef.RaiseError(ErrorKind::Read, EXIT_FATAL);
    }
    if (got == 0) break;  // end of the file
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void File::Write(const void* buffer, std::size_t count) {
  const auto* in = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    ssize_t put = ::write(Handle, in + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      OperationRef.RaiseError(ErrorKind::Write, EXIT_WRITE);
    }
    if (put == 0) {
      // The system took nothing and named no cause: no room is left for the rest.
      errno = ENOSPC;
      OperationRef.RaiseError(ErrorKind::Write, EXIT_WRITE);
    }
    done += static_cast<std::size_t>(put);
  }
  WrittenFlag = true;
}

void File::Seek(std::int64_t offset, SeekOrigin origin) {
  if (!TrySeek(offset, origin)) OperationRef.RaiseError(ErrorKind::Seek, EXIT_FATAL);
}

bool File::TrySeek(std::int64_t offset, SeekOrigin origin) noexcept {
  int whence = ToWhence(origin);
  if (whence < 0) {
    errno = EINVAL;
    return false;
  }
  return lseek(Handle, static_cast<off_t>(offset), whence) >= 0;
}

std::int64_t File::Tell() {
  off_t position = lseek(Handle, 0, SEEK_CUR);
  if (position < 0) OperationRef.RaiseError(ErrorKind::Seek, EXIT_FATAL);
  return position;
}

std::int64_t File::Length() {
  SaveFilePos saved(*this);
  Seek(0, SEEK_FROM_END);
  return Tell();
}

std::uint8_t File::ReadByte() {
  std::uint8_t value = 0;
  Read(&value, 1);
  return value;
}

bool File::Truncate() {
  off_t position = lseek(Handle, 0, SEEK_CUR);
  return position >= 0 && ftruncate(Handle, position) == 0;
}

bool File::Flush() {
  return Handle >= 0 && fsync(Handle) == 0;
}

bool File::IsCharDevice() const {
  struct stat st;
  return Handle >= 0 && fstat(Handle, &st) == 0 && S_ISCHR(st.st_mode);
}

void File::SetModTime(DosTime time) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
  times[1].tv_sec = FromDosTime(time);
  times[1].tv_nsec = 0;
  futimens(Handle, times);
}

DosTime File::GetModTime() {
  struct stat st;
  if (fstat(Handle, &st) != 0) return 0;
  return ToDosTime(st.st_mtime);
}

void File::ApplyEntryAttributes(std::uint8_t hostOS, std::uint32_t attributes) {
  ApplyEntryAttributes(hostOS, attributes, hostOS == UNIX_ENTRY_HOST ? ProcessUmask() : 0);
}

void File::ApplyEntryAttributes(std::uint8_t hostOS, std::uint32_t attributes, mode_t umask) {
  struct stat st;
  const bool open = Handle >= 0;
  if ((open ? fstat(Handle, &st) : stat(FileName.c_str(), &st)) != 0 || S_ISDIR(st.st_mode)) return;
  const mode_t wanted = EntryPermissions(hostOS, attributes, st.st_mode, false, umask);
  if (wanted == (st.st_mode & 07777)) return;
  if (open)
    fchmod(Handle, wanted);
  else
    chmod(FileName.c_str(), wanted);
}

void File::AdoptHandle(File& other) {
  if (&other == this) return;
  if (IsOpen()) Close();
  Handle = other.Handle;
  FileName = other.FileName;
  CreatedFlag = other.CreatedFlag;
  WrittenFlag = other.WrittenFlag;
  HandleGivenAway = false;
  // The table must name the object that now deletes the output, never the one that
  // gave it away and may be destroyed first.
  if (other.Registered) {
    other.Unregister();
    Registered = OperationRef.RegisterCreated(this);
  }
  other.HandleGivenAway = true;
}

std::int64_t CopyData(File& source, File& destination, std::int64_t length) {
  constexpr std::size_t STEP = 65536;
  std::vector<unsigned char> buffer(STEP);
  bool toEnd = length == COPY_TO_END;
  std::int64_t total = 0;
  while (toEnd || length > 0) {
    std::size_t want =
        toEnd || length >= static_cast<std::int64_t>(STEP) ? STEP : static_cast<std::size_t>(length);
    std::size_t got = source.Read(buffer.data(), want);
    if (got == 0) break;
    destination.Write(buffer.data(), got);
    total += static_cast<std::int64_t>(got);
    if (!toEnd) length -= static_cast<std::int64_t>(got);
  }
  return total;
}

}  // namespace qob
