#include "operations/add/work_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"
#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

// "arc.q_XXXXXX" for "arc.qob": the first letter of the extension the volume names
// count with, then a character that is no digit, so the next volume's extension is that
// letter followed by "00". A target that counts otherwise is itself a later volume.
std::string VolumeWorkTemplate(const std::string& target) {
  const std::string_view name = FileNamePart(target);
  const std::size_t dot = name.rfind('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  char letter = 'q';
  if (!extension.empty() && !IsSelfExtractingExtension(extension)) letter = extension[0];
  return std::string(DiskFolderOf(target)) + std::string(stem) + '.' + letter + "_XXXXXX";
}

}  // namespace

std::string ResolvedArchivePath(const std::string& name) {
  struct stat st;
  if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
  char resolved[PATH_MAX];
  return realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : name;
}

void CreateWorkArchive(Operation& op, Archive& work, const std::string& target, bool volumes) {
  if (volumes) {
    // The set's later volumes are named after the target; one whose extension already
    // counts like a volume number has no first-volume name to count from.
    if (AdvanceVolumeName(VolumeWorkTemplate(target)) != AdvanceVolumeName(target)) {
      op.ReportForArchive(LoadText(TXT_CANNOT_MODIFY_VOLUME));
      op.StopOperation(EXIT_LOCKED);
    }
    work.CreateTempIn(std::string(DiskFolderOf(target)));
    work.FinalName = target;
    work.ReplacesOldArchive = true;
  } else {
    work.CreateTempIn(op.Cmd.TempFolder.empty() ? std::string(DiskFolderOf(target)) : op.Cmd.TempFolder);
  }
  struct stat st;
  if (stat(target.c_str(), &st) == 0) fchmod(work.Descriptor(), st.st_mode & 07777);
}

void CreateNewArchiveWork(Operation& op, Archive& work, const std::string& target) {
  work.CreateTempIn(std::string(DiskFolderOf(target)));
  // mkostemp makes the file for its owner alone; a new archive gets what any new file
  // of the user gets.
  fchmod(work.Descriptor(), 0666 & ~ProcessUmask());
  work.FinalName = target;
}

}  // namespace qob
