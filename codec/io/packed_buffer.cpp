/*
 * Keeps one entry's final packed bytes in memory up to a bound and spills the rest to a temporary
 * file with no name, then gives them back in the order taken: pushed to a sink by ReplayInto or
 * pulled by offset through ReadAt. The file is opened only on the first spill, in the given folder
 * and then in the system temp folder. Every failure throws SpillFailed, and StopForSpillFailure
 * turns it into the operation's report and stop. Clear empties the buffer for the next entry but
 * keeps its memory and file.
 */
#include "codec/io/packed_buffer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "core/operation/operation.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Pieces in which a spilled part is read back for the writer.
constexpr std::size_t REPLAY_STEP = 65536;

// TMPDIR when it is set and not empty, else /tmp.
std::string SystemTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

// A file with no name in folder: O_TMPFILE, or a unique name unlinked at once. -1 with
// errno set when the folder takes neither.
int OpenNamelessFile(const std::string& folder) {
  // File systems without O_TMPFILE fail here and fall through to mkostemp.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string pattern = folder + "/.qob_spill_XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  ::unlink(pattern.c_str());
  return fd;
}

}  // namespace

// A creation failure first reports the folder and its system error and asks for the fatal stop; in
// every case errno is set to the stored error before the write error is raised.
void StopForSpillFailure(Operation& op, const SpillFailed& failure) {
  if (failure.Creating) {
    op.Report(Text(TXT_CANNOT_CREATE, {failure.Folder}));
    op.ReportSystemError(failure.Error);
    op.StopOperation(EXIT_FATAL);
  }
  errno = failure.Error;
  op.RaiseError(ErrorKind::Write, EXIT_WRITE);
}

PackedBuffer::PackedBuffer(std::size_t memoryBound, std::string spillFolder)
    : Bound(memoryBound), SpillFolder(std::move(spillFolder)) {}

void PackedBuffer::TakePacked(const std::uint8_t* data, std::size_t count) {
  // Bytes go to memory until the bound and to the file after it, so that the order in
  // the buffer is the order taken.
  if (Spilled == 0 && Memory.size() < Bound) {
    // Memory only takes bytes while nothing has spilled. Example: Bound 100, Memory 90, count 30
    // gives fits 10, and the other 20 spill.
    const std::size_t fits = std::min(count, Bound - Memory.size());
    Memory.insert(Memory.end(), data, data + fits);
    data += fits;
    count -= fits;
  }
  if (count > 0) Spill(data, count);
}

void PackedBuffer::Spill(const std::uint8_t* data, std::size_t count) {
  if (SpillFile.Get() < 0) OpenSpillFile();
  // pwrite at the spilled size: a file kept from an earlier entry may be longer.
  for (std::size_t done = 0; done < count;) {
    // Spilled grows with each write, so a short write resumes at the right offset; a write of 0 is
    // turned into EIO rather than looped on.
    const ssize_t written = ::pwrite(SpillFile.Get(), data + done, count - done, Spilled);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) throw SpillFailed{SpillFolder, written == 0 ? EIO : errno, false};
    done += static_cast<std::size_t>(written);
    Spilled += written;
  }
}

void PackedBuffer::OpenSpillFile() {
  // With no folder given, only the system temp folder is tried; SpillFailed names the last folder
  // tried, with its errno.
  std::string folder = SpillFolder.empty() ? SystemTempFolder() : SpillFolder;
  int fd = OpenNamelessFile(folder);
  if (fd < 0 && !SpillFolder.empty()) {
    folder = SystemTempFolder();
    fd = OpenNamelessFile(folder);
  }
  if (fd < 0) throw SpillFailed{folder, errno, true};
  SpillFile = OwnedDescriptor(fd);
}

void PackedBuffer::ReplayInto(PackedSink& sink) const {
  if (!Memory.empty()) sink.TakePacked(Memory.data(), Memory.size());
  // Memory goes first and the file second, matching the order in which TakePacked stored them.
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::int64_t>(Spilled, REPLAY_STEP)));
  for (std::int64_t at = 0; at < Spilled;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(Spilled - at, REPLAY_STEP));
    const ssize_t got = ::pread(SpillFile.Get(), piece.data(), want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw SpillFailed{SpillFolder, got == 0 ? EIO : errno, false};
    sink.TakePacked(piece.data(), static_cast<std::size_t>(got));
    at += got;
  }
}

std::size_t PackedBuffer::ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t count) const {
  const auto inMemory = static_cast<std::int64_t>(Memory.size());
  // One call stays within one region. Example: Memory 100, offset 90, count 20 copies 10, and the
  // next call reads the file from 0.
  if (offset < inMemory) {
    const auto fits = static_cast<std::size_t>(std::min<std::int64_t>(inMemory - offset, count));
    std::memcpy(out, Memory.data() + offset, fits);
    return fits;
  }
  const std::int64_t at = offset - inMemory;
  if (at >= Spilled) return 0;
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(Spilled - at, count));
  for (;;) {
    const ssize_t got = ::pread(SpillFile.Get(), out, want, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw SpillFailed{SpillFolder, got == 0 ? EIO : errno, false};
    return static_cast<std::size_t>(got);
  }
}

void PackedBuffer::Clear() {
  Memory.clear();
  // Resetting Spilled makes the next entry write the kept file from offset 0.
  Spilled = 0;
}

}  // namespace qob
