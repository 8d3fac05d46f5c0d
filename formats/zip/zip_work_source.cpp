/*
 * Serves libzip's source callbacks for one change of an archive. Prepare opens the old archive and
 * makes the work file, and MakeSource gives libzip a source whose Callback passes every command to
 * Handle. libzip then reads the old entries and writes the new archive through that source. Reads
 * use pread from ReadStart on, so libzip's offset 0 is the start of the ZIP data; writes collect
 * in Pending and are flushed before any seek or commit.
 */
#include "formats/zip/zip_work_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "formats/zip/zip_offset_adjust.h"

namespace qob {

namespace {

// The work file's name: the X's are made unique by mkstemp.
constexpr const char* WORK_TEMPLATE = "ziXXXXXX";
// libzip writes a header field group or a few kilobytes of data at a time: gathered,
// they reach the system in large writes.
constexpr std::size_t WRITE_BUFFER = 1 << 20;

}  // namespace

ZipWorkSource::~ZipWorkSource() {
  if (ReadHandle >= 0) ::close(ReadHandle);
  if (WriteHandle >= 0) ::close(WriteHandle);
  // The work file is deleted even after a commit unless Release was called, so the caller calls
  // Release once it takes the file into the archive's place.
  if (!Released && !WorkPath.empty()) ::unlink(WorkPath.c_str());
  zip_error_fini(&Error);
}

bool ZipWorkSource::Prepare(const std::string& archiveName, bool exists, std::int64_t dataOffset,
                            const std::string& workFolder) {
  if (exists) {
    ReadHandle = ::open(archiveName.c_str(), O_RDONLY | O_CLOEXEC);
    if (ReadHandle < 0) return false;
    struct stat st;
    if (fstat(ReadHandle, &st) != 0) return false;
    // Example: a 10000-byte file whose ZIP data begins at 4096 gives ReadStart and ModuleSize 4096
    // and ReadSize 5904. An offset past the end is clamped, which leaves ReadSize 0.
    ReadStart = std::min<std::int64_t>(dataOffset, st.st_size);
    // A self-extracting module stays in front of the new data.
    ModuleSize = ReadStart;
    ReadSize = st.st_size - ReadStart;
  }
  std::string path = workFolder;
  if (!path.empty() && path.back() != '/') path += '/';
  path += WORK_TEMPLATE;
  // mkostemp rewrites the X's inside path itself, which is why the string's buffer is passed.
  // WorkPath is set only on success, so the destructor never unlinks the bare template.
  WriteHandle = ::mkostemp(path.data(), O_CLOEXEC);
  if (WriteHandle < 0) return false;
  WorkPath = path;
  return true;
}

bool ZipWorkSource::CopyModule() {
  std::vector<char> buffer(1 << 16);
  for (std::int64_t done = 0; done < ModuleSize;) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(ModuleSize - done, buffer.size()));
    const ssize_t got = ::pread(ReadHandle, buffer.data(), want, done);
    if (got <= 0) {
      // A file that ends before ModuleSize bytes reads as end-of-data here, and EIO gives the
      // caller's errno-based failure a cause to report.
      if (got == 0) errno = EIO;
      return false;
    }
    if (::write(WriteHandle, buffer.data(), static_cast<std::size_t>(got)) != got) return false;
    done += got;
  }
  return true;
}

bool ZipWorkSource::WriteAll(const char* bytes, std::size_t length) {
  for (std::size_t done = 0; done < length;) {
    const ssize_t wrote = ::write(WriteHandle, bytes + done, length - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Pending is emptied even when the write fails, so the failed bytes are dropped; the caller turns
// false into a libzip error.
bool ZipWorkSource::FlushPending() {
  const bool written = WriteAll(Pending.data(), Pending.size());
  Pending.clear();
  return written;
}

zip_source_t* ZipWorkSource::MakeSource(zip_error_t* error) {
  return zip_source_function_create(&ZipWorkSource::Callback, this, error);
}

zip_int64_t ZipWorkSource::Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  return static_cast<ZipWorkSource*>(state)->Handle(data, length, command);
}

zip_int64_t ZipWorkSource::Fail(int zipError, int systemError) {
  zip_error_set(&Error, zipError, systemError);
  return -1;
}

zip_int64_t ZipWorkSource::Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) {
  switch (command) {
    case ZIP_SOURCE_OPEN:
      ReadPosition = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      if (ReadHandle < 0) return 0;
      const std::int64_t count =
          std::min<std::int64_t>(static_cast<std::int64_t>(length), ReadSize - ReadPosition);
      if (count <= 0) return 0;
      const ssize_t got =
          ::pread(ReadHandle, data, static_cast<std::size_t>(count), ReadStart + ReadPosition);
      if (got < 0) return Fail(ZIP_ER_READ, errno);
      ReadPosition += got;
      return got;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &Error);
      if (!st) return -1;
      zip_stat_init(st);
      st->size = static_cast<zip_uint64_t>(ReadSize);
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&Error, data, length);
    case ZIP_SOURCE_FREE:
      return 0;  // the object belongs to its owner
    case ZIP_SOURCE_SEEK: {
      const zip_int64_t target = zip_source_seek_compute_offset(
          static_cast<zip_uint64_t>(ReadPosition), static_cast<zip_uint64_t>(ReadSize), data, length, &Error);
      if (target < 0) return -1;
      // A seek moves only ReadPosition, because each read passes its own offset to pread and never
      // uses the descriptor's position.
      ReadPosition = target;
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return ReadPosition;
    case ZIP_SOURCE_BEGIN_WRITE:
      // Every write pass starts from an empty work file. The module is copied first, and WriteEnd
      // then stands just behind it.
      if (::ftruncate(WriteHandle, 0) != 0 || ::lseek(WriteHandle, 0, SEEK_SET) != 0)
        return Fail(ZIP_ER_WRITE, errno);
      CommittedFlag = false;
      Pending.clear();
      if (!CopyModule()) return Fail(ZIP_ER_WRITE, errno);
      WriteEnd = ModuleSize;
      return 0;
    case ZIP_SOURCE_WRITE: {
      const auto* bytes = static_cast<const char*>(data);
      // A buffer that would grow past WRITE_BUFFER is flushed first, and a chunk of at least
      // WRITE_BUFFER goes straight to the file. Example: Pending holds 1,000,000 bytes and 100,000
      // arrive; 1,100,000 > 1,048,576, so Pending is written and the 100,000 become the new
      // Pending.
      if (Pending.size() + length > WRITE_BUFFER && !FlushPending()) return Fail(ZIP_ER_WRITE, errno);
      if (length >= WRITE_BUFFER) {
        if (!WriteAll(bytes, length)) return Fail(ZIP_ER_WRITE, errno);
      } else {
        Pending.insert(Pending.end(), bytes, bytes + length);
      }
      // WriteEnd counts buffered bytes too, so TELL_WRITE reports the position libzip believes it
      // writes at.
      WriteEnd += static_cast<std::int64_t>(length);
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      auto* args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &Error);
      if (!args) return -1;
      if (!FlushPending()) return Fail(ZIP_ER_WRITE, errno);
      // libzip's positions count from the ZIP data, behind the module.
      const off_t offset = args->whence == SEEK_SET ? args->offset + ModuleSize : args->offset;
      const off_t at = ::lseek(WriteHandle, offset, args->whence);
      // A failed lseek returns -1, and a position inside the module is refused too, so libzip can
      // never write over the module.
      if (at < ModuleSize) return Fail(ZIP_ER_SEEK, errno);
      WriteEnd = at;
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return WriteEnd - ModuleSize;
    case ZIP_SOURCE_COMMIT_WRITE:
      // Pending must reach the file before the offsets are adjusted through the descriptor.
      if (!FlushPending()) return Fail(ZIP_ER_WRITE, errno);
      // The new archive replaces the old one only once all of it is on the disk.
      if (!AdjustZipOffsets(WriteHandle, ModuleSize)) return Fail(ZIP_ER_INCONS, 0);
      if (::fsync(WriteHandle) != 0) return Fail(ZIP_ER_WRITE, errno);
      CommittedFlag = true;
      return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
      CommittedFlag = false;
      Pending.clear();
      if (::ftruncate(WriteHandle, 0) != 0) return Fail(ZIP_ER_WRITE, errno);
      return 0;
    case ZIP_SOURCE_REMOVE:
      // Nothing is deleted here; the flag only tells the caller to delete the archive.
      RemoveFlag = true;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(
          ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
          ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE,
          ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
          ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, -1);
    default:
      return Fail(ZIP_ER_OPNOTSUPP, 0);
  }
}

}  // namespace qob
