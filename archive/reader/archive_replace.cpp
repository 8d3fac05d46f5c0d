// Putting a rebuilt archive in the old one's place, and finishing volumes.
//
// The old archive is never removed before its replacement is complete on the disk: the
// work archive is flushed and renamed over it in one step, so that a crash or a kill at
// any moment leaves either the old or the new archive, never neither.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "archive/reader/archive.h"
#include "core/file/raw_descriptor.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is durable only once the folder that holds the name is on the disk too.
void SyncFolder(const std::string& path) {
  int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  fsync(folder);
  ::close(folder);
}

// rename without replacing: the name is taken only while it is still free. A file
// system that cannot rename so gets a hard link and the unlink of the work name, which
// fails on an existing name just the same.
bool RenameToFreeName(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

std::optional<DosTime> ModificationTime(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return std::nullopt;
  return ToDosTime(st.st_mtime);
}

}  // namespace

void Archive::ReplaceOldArchive(Archive& old) {
  const std::string target = old.Name();
  const std::string work = Name();

  std::optional<DosTime> archiveTime;
  if (OperationRef.Cmd.ArchiveTime == ARCTIME_KEEP) {
    archiveTime = old.IsOpen() ? std::optional<DosTime>(old.GetModTime()) : ModificationTime(target);
  } else if (OperationRef.Cmd.ArchiveTime == ARCTIME_LATEST && old.NewestTime != 0) {
    archiveTime = old.NewestTime;
  }

  // A failure from here on leaves the old archive as it was; the unfinished work
  // archive goes, and the operation stops with the open error.
  auto fail = [&](const std::string& text, int error) {
    OperationRef.Report(text);
    OperationRef.ReportSystemError(error);
    Delete();
    OperationRef.StopOperation(EXIT_OPEN);
  };

  if (archiveTime) SetModTime(*archiveTime);
  if (!Flush()) fail(LoadText(TXT_WRITE_ERROR), errno);
  // The work file's lock (which tells a sweep that it is alive) lasts until the rename:
  // an flock belongs to the open file description, which a second descriptor keeps.
  const OwnedDescriptor held(::dup(Descriptor()));
  Close();
  if (std::rename(work.c_str(), target.c_str()) == 0) {
    SyncFolder(target);
    return;
  }
  int error = errno;
  if (error != EXDEV) fail(Text(TXT_CANNOT_RENAME, {work, target}), error);

  // Another file system: the copy is made complete under a temporary name beside the old
  // archive, and only then renamed over it.
  File copy(OperationRef);
  try {
    copy.CreateTempIn(FolderOf(target));  // reports "Cannot create %s" with the cause when it fails
  } catch (const OperationStopped&) {
    Delete();
    OperationRef.StopOperation(EXIT_OPEN);
  }
  File source(OperationRef);
  if (!source.Open(work)) fail(Text(TXT_CANNOT_OPEN, {work}), errno);
  CopyData(source, copy, COPY_TO_END);
  source.Close();
  if (archiveTime) copy.SetModTime(*archiveTime);
  if (!copy.Flush()) {
    error = errno;
    copy.Delete();
    fail(LoadText(TXT_WRITE_ERROR), error);
  }
  copy.Close();
  if (std::rename(copy.Name().c_str(), target.c_str()) != 0) {
    error = errno;
    ::unlink(copy.Name().c_str());
    fail(Text(TXT_CANNOT_RENAME, {copy.Name(), target}), error);
  }
  SyncFolder(target);
  Delete();
}

void Archive::PlaceNewArchive(const std::string& target, bool replace) {
  const std::string work = Name();
  if (!Flush()) OperationRef.RaiseError(ErrorKind::Write, EXIT_WRITE);
  const OwnedDescriptor held(::dup(Descriptor()));  // the lock lasts until the rename, as above
  CloseVolume();
  if (replace ? std::rename(work.c_str(), target.c_str()) == 0 : RenameToFreeName(work, target)) {
    SyncFolder(target);
    return;
  }
  const int error = errno;
  ::unlink(work.c_str());
  if (error == EEXIST) {
    OperationRef.ReportForArchive(Text(TXT_ARCHIVE_CREATED_MEANWHILE, {target}));
    OperationRef.StopOperation(EXIT_LOCKED);
  }
  OperationRef.Report(Text(TXT_CANNOT_RENAME, {work, target}));
  OperationRef.ReportSystemError(error);
  OperationRef.StopOperation(EXIT_OPEN);
}

void Archive::RewriteArchiveHeader() {
  const std::vector<std::uint8_t> bytes = EncodeArchiveHeaderFixedPart(MainHeader);
  Seek(SfxSize + static_cast<std::int64_t>(MARKER_SIZE), SEEK_FROM_START);
  Write(bytes.data(), bytes.size());
}

void Archive::CloseVolume() {
  if (OperationRef.Cmd.ArchiveTime == ARCTIME_LATEST && NewestTime != 0) SetModTime(NewestTime);
  Close();
}

}  // namespace qob
