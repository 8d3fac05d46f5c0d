/*
 * Builds a self-extracting file from a ZIP archive. The module is copied into a work file,
 * followed by the archive's bytes from its DataOffset to the end; then every directory offset in
 * the work file is shifted by what now stands in front of the data. The result is synced and
 * listed again, to confirm that a reader finds the same entries starting right after the module.
 * Only then is it renamed to the SfxArchiveName target through PlaceZipWorkFile. Copy moves one
 * progress total across both copies.
 */
#include "formats/zip/zip_sfx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/file/file_attributes.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/interfaces/archive_types.h"
#include "formats/interfaces/sfx_modules.h"
#include "formats/zip/zip_archive_handle.h"
#include "formats/zip/zip_offset_adjust.h"
#include "formats/zip/zip_rewrite.h"
#include "operations/add/sfx_module.h"
#include "operations/add/work_archive.h"

namespace qob {

namespace {

constexpr std::size_t COPY_BLOCK = 1 << 16;

// A descriptor that closes itself.
class OpenFile {
 public:
  // Handle is -1 when open fails; every caller checks Get() before use.
  explicit OpenFile(const std::string& name) : Handle(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (Handle >= 0) ::close(Handle);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int Get() const { return Handle; }

 private:
  int Handle;
};

class ZipSfxConversion {
 public:
  explicit ZipSfxConversion(Operation& op) : Op(op) {}

  bool Run() {
    const std::string& name = Op.Cmd.ArchiveName;
    const std::string source = ResolvedArchivePath(name);
    // This one descriptor serves fstat, the offset check and the copy; ListZipArchive opens the
    // archive by name.
    const OpenFile archive(source);
    if (archive.Get() < 0) StopCannotOpen(name);
    struct stat st;
    ZipListing listing;
    if (fstat(archive.Get(), &st) != 0 || !ListZipArchive(source, listing)) {
      Op.ReportForArchive(LoadText(TXT_ZIP_MULTIPART_OR_BROKEN));
      Op.StopOperation(EXIT_FATAL);
    }
    // No value means the directory cannot be adjusted; a value feeds the shift computed below.
    const std::optional<std::int64_t> shortfall = ZipOffsetShortfall(archive.Get(), listing.DataOffset);
    if (!shortfall) {
      Op.ReportForArchive(Text(TXT_ZIP_NO_DIRECTORY_TO_ADJUST, {name}));
      Op.StopOperation(EXIT_FATAL);
    }
    const std::string module = Op.Cmd.SfxModule.empty() ? DefaultSfxModule(FMT_ZIP) : Op.Cmd.SfxModule;
    const OpenFile moduleFile(module);
    struct stat moduleStat;
    if (moduleFile.Get() < 0 || fstat(moduleFile.Get(), &moduleStat) != 0) StopCannotOpen(module);
    // An empty module is accepted without the program check.
    if (moduleStat.st_size > 0 && !IsProgramForThisSystem(module)) {
      Op.Report(Text(TXT_SFX_MODULE_NOT_PROGRAM, {module}));
      Op.StopOperation(EXIT_OPEN);
    }

    std::string target = SfxArchiveName(name);
    // The target is claimed before any work file exists, so a refusal returns false with nothing
    // written.
    if (!ClaimNewName(Op, target, Op.OverwriteMode())) return false;
    ShowArchiveAction(Op, target, false);
    const std::string folder =
        Op.Cmd.TempFolder.empty() ? FolderOf(ResolvedArchivePath(target)) : Op.Cmd.TempFolder;
    if (!Work.Prepare(std::string(), false, 0, folder)) {
      const int error = errno;
      Op.ReportForArchive(Text(TXT_CANNOT_CREATE, {folder + "ziXXXXXX"}));
      Op.ReportSystemError(error);
      Op.StopOperation(EXIT_FATAL);
    }
    // Total is the module's size plus the archive's bytes from its data offset to the end of the
    // file.
    Total = moduleStat.st_size + (st.st_size - listing.DataOffset);
    Copy(moduleFile.Get(), module, 0, moduleStat.st_size);
    Copy(archive.Get(), name, listing.DataOffset, st.st_size - listing.DataOffset);

    const int handle = Work.WorkDescriptor();
    // With a shortfall of 0, a plain archive (DataOffset 0) and a 50000-byte module, the shift is
    // 50000; an archive whose data starts at 30000 gives 20000 with the same module.
    const std::int64_t shift = *shortfall - listing.DataOffset + moduleStat.st_size;
    // ZipCommentFromSwitch ends the run when a named comment file cannot be opened.
    const std::optional<std::string> comment = ZipCommentFromSwitch(Op);
    if (!AdjustZipOffsets(handle, shift) || (comment && !ReplaceZipComment(handle, *comment))) {
      Op.ReportForArchive(Text(TXT_ZIP_NO_DIRECTORY_TO_ADJUST, {name}));
      Op.StopOperation(EXIT_FATAL);
    }
    if (::fsync(handle) != 0) StopWriteError();
    // A module that hides the data (too large for the search, or holding what looks like
    // a local header) would make a file that no reader finds an archive in.
    ZipListing made;
    // The data must start exactly at the module's end, and the entry count must match the
    // archive's.
    if (!ListZipArchive(Work.WorkName(), made) || made.DataOffset != moduleStat.st_size ||
        made.Entries.size() != listing.Entries.size()) {
      Op.ReportForArchive(Text(TXT_CANNOT_CREATE, {target}));
      Op.StopOperation(EXIT_OPEN);
    }
    std::int64_t time = -1;
    // For -tl the time starts at -1, so an archive without entries keeps the time of writing.
    if (Op.Cmd.ArchiveTime == ARCTIME_KEEP) time = st.st_mtime;
    if (Op.Cmd.ArchiveTime == ARCTIME_LATEST)
      for (const ZipListedEntry& entry : listing.Entries) time = std::max(time, entry.Item.Modified);
    // A file that runs is executable for whoever may read it.
    PlaceZipWorkFile(Op, Work, ResolvedArchivePath(target), 0777 & ~ProcessUmask(), time);
    return true;
  }

 private:
  [[noreturn]] void StopCannotOpen(const std::string& name) {
    const int error = errno;
    Op.ReportForArchive(Text(TXT_CANNOT_OPEN, {name}));
    Op.ReportSystemError(error);
    Op.StopOperation(EXIT_OPEN);
  }

  [[noreturn]] void StopWriteError() {
    const int error = errno;
    Op.ReportForArchive(LoadText(TXT_WRITE_ERROR));
    Op.ReportSystemError(error);
    Op.StopOperation(EXIT_WRITE);
  }

  void Copy(int from, const std::string& name, std::int64_t start, std::int64_t size) {
    std::vector<char> buffer(COPY_BLOCK);
    for (std::int64_t done = 0; done < size;) {
      Op.CheckUserBreak();
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(size - done, buffer.size()));
      // pread reads at an absolute offset, so the copy starting at DataOffset never depends on the
      // descriptor's own position.
      const ssize_t got = ::pread(from, buffer.data(), want, start + done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // A read that returns nothing before size bytes are done means the file ended early; it is
        // reported as an open failure with EIO.
        if (got == 0) errno = EIO;
        StopCannotOpen(name);
      }
      // write may take fewer bytes than asked, so the loop repeats until the whole block is
      // written; a write of 0 bytes is reported as ENOSPC.
      for (ssize_t written = 0; written < got;) {
        const ssize_t part =
            ::write(Work.WorkDescriptor(), buffer.data() + written, static_cast<std::size_t>(got - written));
        if (part < 0 && errno == EINTR) continue;
        if (part <= 0) {
          if (part == 0) errno = ENOSPC;
          StopWriteError();
        }
        written += part;
      }
      done += got;
      Copied += got;
      // Copied accumulates across the module copy and the archive copy, so progress runs once from
      // 0 to Total.
      Op.Progress().SetOverall(Copied, Total);
    }
  }

  Operation& Op;
  ZipWorkSource Work;
  std::int64_t Total = 0;
  std::int64_t Copied = 0;
};

}  // namespace

bool ConvertZipToSfx(Operation& op) {
  return ZipSfxConversion(op).Run();
}

}  // namespace qob
