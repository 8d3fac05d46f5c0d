/*
 * Carries out one libzip rewrite of an archive. Open or OpenNew prepares the work source and opens
 * libzip over it, and callers change entries through Zip(). Write closes libzip into the work
 * file, while Finish also replaces or deletes the target. Place hands the written work file to
 * PlaceZipWorkFile, which sets its mode and time and renames it over the target, copying it beside
 * the target first when the rename would cross file systems. Errors end the run through Op's stop
 * calls, after libzip's changes are discarded.
 */
#include "formats/zip/zip_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/work_archive.h"

namespace qob {

namespace {

// The longest archive comment taken from a comment file.
constexpr std::size_t MAX_ZIP_COMMENT = 32767;

}  // namespace

// "a/b/x.zip" gives "a/b/", "/x.zip" gives "/", and "x.zip" gives "".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::optional<std::string> ZipCommentFromSwitch(Operation& op) {
  const std::string& value = op.Cmd.CommentFile;
  if (value.empty()) return std::nullopt;
  // The first character of the switch value is dropped and the rest is the file name; when nothing
  // is left, the result is an empty comment and no file is opened.
  const std::string name = value.substr(1);
  if (name.empty()) return std::string();
  const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) {
    const int error = errno;
    op.ReportForArchive(Text(TXT_CANNOT_OPEN, {name}));
    op.ReportSystemError(error);
    op.StopOperation(EXIT_OPEN);
  }
  // At most MAX_ZIP_COMMENT bytes are read, so a longer file is cut at that length; an interrupted
  // read is retried.
  std::string text(MAX_ZIP_COMMENT, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t part = ::read(handle, text.data() + got, text.size() - got);
    if (part < 0 && errno == EINTR) continue;
    if (part <= 0) break;
    got += static_cast<std::size_t>(part);
  }
  ::close(handle);
  text.resize(got);
  return text;
}

void ZipRewrite::Open(bool mayCreate) {
  const std::string& name = Op.Cmd.ArchiveName;
  // OldStat is kept for Finish and ArchiveTime, which use the old mode bits and modification time.
  Exists = stat(name.c_str(), &OldStat) == 0;
  if (Exists && !ListZipArchive(name, Old)) {
    Op.ReportForArchive(LoadText(TXT_ZIP_MULTIPART_OR_BROKEN));
    Op.StopOperation(EXIT_FATAL);
  }
  if (!Exists && !mayCreate) {
    Op.ReportForArchive(Text(TXT_CANNOT_OPEN, {name}));
    Op.ReportSystemError(ENOENT);
    Op.StopOperation(EXIT_OPEN);
  }
  const std::string target = ResolvedArchivePath(name);
  // The work file goes into the temporary folder when one is set, else beside the resolved
  // archive, so the final rename normally stays within one file system.
  const std::string folder = Op.Cmd.TempFolder.empty() ? FolderOf(target) : Op.Cmd.TempFolder;
  if (!Work.Prepare(name, Exists, Old.DataOffset, folder)) {
    const int error = errno;
    // An empty work name means the work file itself could not be created, which is fatal and
    // reported with the work name pattern; otherwise the old archive could not be opened.
    Op.ReportForArchive(Text(Work.WorkName().empty() ? TXT_CANNOT_CREATE : TXT_CANNOT_OPEN,
                             {Work.WorkName().empty() ? folder + "ziXXXXXX" : name}));
    Op.ReportSystemError(error);
    Op.StopOperation(Work.WorkName().empty() ? EXIT_FATAL : EXIT_OPEN);
  }
  // An existing archive is opened as it is; only a missing one gets ZIP_CREATE.
  OpenLibzip(Exists ? 0 : ZIP_CREATE);
  // The old directory and libzip's must list the same entries: the names come from one,
  // the indexes from the other.
  if (zip_get_num_entries(Archive.get(), 0) != static_cast<zip_int64_t>(Old.Entries.size()) ||
      (Exists && !Old.Complete)) {
    Op.ReportForArchive(LoadText(TXT_ZIP_MULTIPART_OR_BROKEN));
    Op.StopOperation(EXIT_FATAL);
  }
}

void ZipRewrite::OpenNew(const std::string& target) {
  const std::string folder = Op.Cmd.TempFolder.empty() ? FolderOf(target) : Op.Cmd.TempFolder;
  if (!Work.Prepare(std::string(), false, 0, folder)) {
    const int error = errno;
    Op.ReportForArchive(Text(TXT_CANNOT_CREATE, {folder + "ziXXXXXX"}));
    Op.ReportSystemError(error);
    Op.StopOperation(EXIT_FATAL);
  }
  OpenLibzip(ZIP_CREATE | ZIP_TRUNCATE);
}

void ZipRewrite::OpenLibzip(int flags) {
  zip_error_t error;
  zip_error_init(&error);
  // Data behind a module is read from its own start first (offsets never adjusted), then
  // from the file's start (offsets adjusted).
  for (int attempt = 0; attempt < (Old.DataOffset > 0 ? 2 : 1) && !Archive; ++attempt) {
    if (attempt == 1) {
      // The first attempt's error is dropped, so a failure reports the second attempt's cause.
      zip_error_fini(&error);
      zip_error_init(&error);
      Work.ReadFromFileStart();
    }
    zip_source_t* source = Work.MakeSource(&error);
    if (!source) break;
    Archive.reset(zip_open_from_source(source, flags, &error));
    // zip_open_from_source does not take over the source when it fails, so the source is freed
    // before the next attempt.
    if (!Archive) zip_source_free(source);
  }
  if (!Archive) {
    const std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    Op.ReportForArchive(LoadText(TXT_ZIP_MULTIPART_OR_BROKEN));
    StopWithZipError(text, EXIT_FATAL);
  }
  zip_error_fini(&error);
}

void ZipRewrite::StopWithZipError(const std::string& text, int exitCode) {
  Op.Report(Text(TXT_ZIP_LIBRARY_ERROR, {Op.Cmd.ArchiveName, text}));
  Op.StopOperation(exitCode);
}

bool ZipRewrite::Write() {
  // Progress is reported in thousandths of the whole write: done = 0.25 becomes 250 of 1000.
  zip_register_progress_callback_with_state(
      Archive.get(), 0.001,
      [](zip_t*, double done, void* state) {
        static_cast<Operation*>(state)->Progress().SetOverall(static_cast<std::int64_t>(done * 1000), 1000);
      },
      nullptr, &Op);
  // The cancel callback returns 1 on a user break, which makes zip_close stop with
  // ZIP_ER_CANCELLED.
  zip_register_cancel_callback_with_state(
      Archive.get(),
      [](zip_t*, void* state) { return static_cast<Operation*>(state)->UserBreakRequested() ? 1 : 0; },
      nullptr, &Op);
  if (zip_close(Archive.get()) != 0) {
    // The error code, system error and message are read before Archive.reset(), which frees the
    // zip_t that holds them.
    const int code = zip_error_code_zip(zip_get_error(Archive.get()));
    const int system = zip_error_code_system(zip_get_error(Archive.get()));
    const std::string text = zip_error_strerror(zip_get_error(Archive.get()));
    Archive.reset();  // discards the changes; the work file is deleted with the source
    // The caller's check runs first, so a cause it knows ends the run before libzip's more general
    // code is reported.
    if (WriteFailureCheck) WriteFailureCheck();
    if (code == ZIP_ER_CANCELLED || Op.UserBreakRequested()) Op.StopOperation(EXIT_USER_BREAK);
    if (code == ZIP_ER_WRITE) {
      Op.ReportForArchive(LoadText(TXT_WRITE_ERROR));
      Op.ReportSystemError(system);
      Op.StopOperation(EXIT_WRITE);
    }
    // Open and read errors get the open exit code; any other libzip failure is fatal.
    StopWithZipError(text, code == ZIP_ER_OPEN || code == ZIP_ER_READ ? EXIT_OPEN : EXIT_FATAL);
  }
  Archive.release();  // zip_close freed it
  // True only when the work file was committed and no removal of the archive was requested.
  return !Work.RemoveRequested() && Work.Committed();
}

bool ZipRewrite::Finish() {
  const bool written = Write();
  const std::string target = ResolvedArchivePath(Op.Cmd.ArchiveName);
  // When removal is requested, the old archive is deleted instead of replaced. A missing archive
  // needs no deletion, and both cases return true.
  if (Work.RemoveRequested()) {
    if (Exists && ::unlink(target.c_str()) != 0) {
      const int error = errno;
      Op.ReportForArchive(Text(TXT_CANNOT_DELETE, {target}));
      Op.ReportSystemError(error);
      Op.StopOperation(EXIT_OPEN);
    }
    return true;
  }
  if (!written) return false;
  // The new archive keeps who may read the old one; a new one gets a new file's mode.
  Place(target, Exists ? (OldStat.st_mode & 07777) : (0666 & ~ProcessUmask()));
  return true;
}

std::int64_t ZipRewrite::ArchiveTime() const {
  // -tl uses the newest time seen only when some time above 0 was recorded, and -tk needs an old
  // archive; every other case keeps the time of writing.
  if (Op.Cmd.ArchiveTime == ARCTIME_LATEST && LatestTime > 0) return LatestTime;
  if (Op.Cmd.ArchiveTime == ARCTIME_KEEP && Exists) return OldStat.st_mtime;
  return -1;
}

void ZipRewrite::Place(const std::string& target, mode_t mode) {
  PlaceZipWorkFile(Op, Work, target, mode, ArchiveTime());
}

namespace {

void SetModified(int handle, std::int64_t time) {
  // -1 leaves the time of writing; UTIME_OMIT keeps the access time as it is.
  if (time < 0) return;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(time);
  times[1].tv_nsec = 0;
  futimens(handle, times);
}

}  // namespace

// The work file takes the target's name with one rename; a work file in another file
// system is first copied beside the target (and synced), so that the target is still
// replaced in one step.
void PlaceZipWorkFile(Operation& op, ZipWorkSource& work, const std::string& target, mode_t mode,
                      std::int64_t time) {
  const int handle = work.WorkDescriptor();
  // Mode and time are set on the work file before the rename, so the target never appears with
  // other values.
  fchmod(handle, mode);
  SetModified(handle, time);
  if (::rename(work.WorkName().c_str(), target.c_str()) == 0) {
    // Release keeps the work source from deleting the file that now has the target's name.
    work.Release();
    return;
  }
  int error = errno;
  // EXDEV means the work file and the target are on different file systems, where a plain rename
  // cannot work.
  if (error == EXDEV) {
    ZipWorkSource beside;
    // The copy goes into a second work file in the target's folder and is read from the start of
    // the written work file.
    bool copied =
        beside.Prepare(std::string(), false, 0, FolderOf(target)) && ::lseek(handle, 0, SEEK_SET) == 0;
    std::vector<char> buffer(1 << 16);
    while (copied) {
      const ssize_t got = ::read(handle, buffer.data(), buffer.size());
      if (got == 0) break;
      // A failed or short write ends the copy, and a read of 0 bytes marks the end of the work
      // file.
      copied =
          got > 0 && ::write(beside.WorkDescriptor(), buffer.data(), static_cast<std::size_t>(got)) == got;
    }
    // The copy is synced before the rename, so after a crash the target's name never points at a
    // partly written file.
    copied = copied && ::fsync(beside.WorkDescriptor()) == 0;
    if (copied) {
      fchmod(beside.WorkDescriptor(), mode);
      SetModified(beside.WorkDescriptor(), time);
      if (::rename(beside.WorkName().c_str(), target.c_str()) == 0) {
        beside.Release();
        return;
      }
    }
    // The reported errno is that of the last call that failed in the copy path.
    error = errno;
  }
  op.ReportForArchive(Text(TXT_CANNOT_CREATE, {target}));
  op.ReportSystemError(error);
  op.StopOperation(EXIT_WRITE);
}

}  // namespace qob
