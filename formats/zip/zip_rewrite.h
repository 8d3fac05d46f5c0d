#pragma once
// One rewrite of a ZIP archive through libzip: the old archive's entries as listed,
// libzip over the work source (zip_work_source.h), and the replacement at the end. The
// work file takes the target's name with one rename after it is synced, so that a user
// break, an error or a crash leaves the old file byte for byte and no work file.
// Updating an archive, and building a new one from what a damaged archive still holds,
// both go through here.

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/operation/operation.h"
#include "formats/zip/zip_archive_handle.h"
#include "formats/zip/zip_work_source.h"

namespace qob {

class ZipRewrite {
 public:
  explicit ZipRewrite(Operation& op) : Op(op) {}
  ~ZipRewrite() { Archive.reset(); }
  ZipRewrite(const ZipRewrite&) = delete;
  ZipRewrite& operator=(const ZipRewrite&) = delete;

  // Lists the old archive Cmd.ArchiveName (when it exists) and opens libzip over it and
  // the work file.
  void Open(bool mayCreate);
  // Opens libzip on an empty archive that is to become `target` (a new file).
  void OpenNew(const std::string& target);
  zip_t* Zip() { return Archive.get(); }
  bool Existed() const { return Exists; }
  const ZipListing& Listing() const { return Old; }
  void SetLatestTime(std::int64_t time) { LatestTime = std::max(LatestTime, time); }
  // Called when libzip failed to write, before the failure is reported: a source of
  // the caller's may know the cause better (and stop for it).
  void OnWriteFailure(std::function<void()> check) { WriteFailureCheck = std::move(check); }

  // Writes the new archive and puts it in place; false when nothing changed.
  bool Finish();
  // Writes the new archive into the work file only; false when nothing changed or no
  // entry is left (RemoveRequested).
  bool Write();
  bool RemoveRequested() const { return Work.RemoveRequested(); }
  // Gives the written work file the target's name; mode is the permission bits it gets.
  void Place(const std::string& target, mode_t mode);

 private:
  [[noreturn]] void StopWithZipError(const std::string& text, int exitCode);
  void OpenLibzip(int flags);
  // The time the new archive gets (-tk, -tl); -1 for the time of writing.
  std::int64_t ArchiveTime() const;

  Operation& Op;
  ZipListing Old;
  bool Exists = false;
  struct stat OldStat {};
  ZipWorkSource Work;
  ZipArchivePtr Archive;
  std::int64_t LatestTime = 0;
  std::function<void()> WriteFailureCheck;
};

// The text a -z switch names: nothing when none is named; a file that cannot be read
// ends the run with "Cannot open %s".
std::optional<std::string> ZipCommentFromSwitch(Operation& op);

// Gives the synced work file the target's name in one rename (across file systems: a
// synced copy beside the target, then the rename), with the permission bits mode and the
// modification time `time` (-1: as written). A failure stops with "Cannot create %s".
void PlaceZipWorkFile(Operation& op, ZipWorkSource& work, const std::string& target, mode_t mode,
                      std::int64_t time);

// The folder part of a path with its final "/"; empty for a bare name.
std::string FolderOf(const std::string& path);

}  // namespace qob
