#include "operations/add/work_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "core/file/temp_sweep.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"

namespace qob {

namespace {

// The folder part of a disk path with its final "/"; empty for a name without one.
std::string FolderWithSeparator(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "arc.q_XXXXXX" for "arc.qob": the first letter of the extension the volume names
// count with, then a character that is no digit, so the next volume's extension is that
// letter followed by "00". A target that counts otherwise is itself a later volume.
std::string VolumeWorkTemplate(const std::string& target) {
  const std::string_view name = FileNamePart(target);
  const std::size_t dot = name.rfind('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  char letter = 'q';
  if (!extension.empty() && CompareNoCase(extension, "exe") != 0) letter = extension[0];
  return FolderWithSeparator(target) + std::string(stem) + '.' + letter + "_XXXXXX";
}

// Work files that killed runs left in the folder go before a new one is made there.
void RemoveLeftoverWorkFiles(Operation& op, const std::string& folder) {
  for (const std::string& name : SweepLeftoverWorkFiles(folder))
    op.Ui().AddDiagnostic({std::string(), Text(TXT_REMOVED_LEFTOVER_WORK_FILE, {name}), false});
}

// CreateTemp in the given folder instead of Cmd.TempFolder.
void CreateTempIn(Operation& op, Archive& work, const std::string& folder) {
  std::string saved = std::exchange(op.Cmd.TempFolder, folder);
  try {
    work.CreateTemp();
  } catch (...) {
    op.Cmd.TempFolder = std::move(saved);
    throw;
  }
  op.Cmd.TempFolder = std::move(saved);
}

// The process's file creation mask, read without changing it (umask() would change it
// for every thread for a moment). 022 when it cannot be read.
mode_t CreationMask() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    if (field != "Umask:") continue;
    std::string octal;
    status >> octal;
    return static_cast<mode_t>(std::strtoul(octal.c_str(), nullptr, 8));
  }
  return 022;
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
    RemoveLeftoverWorkFiles(op, FolderWithSeparator(target));
    CreateTempIn(op, work, FolderWithSeparator(target));
    work.FinalName = target;
    work.ReplacesOldArchive = true;
  } else if (!op.Cmd.TempFolder.empty()) {
    RemoveLeftoverWorkFiles(op, op.Cmd.TempFolder);
    work.CreateTemp();
  } else {
    RemoveLeftoverWorkFiles(op, FolderWithSeparator(target));
    CreateTempIn(op, work, FolderWithSeparator(target));
  }
  struct stat st;
  if (stat(target.c_str(), &st) == 0) fchmod(work.Descriptor(), st.st_mode & 07777);
}

void CreateNewArchiveWork(Operation& op, Archive& work, const std::string& target) {
  const std::string folder = FolderWithSeparator(target);
  RemoveLeftoverWorkFiles(op, folder);
  CreateTempIn(op, work, folder);
  // mkostemp makes the file for its owner alone; a new archive gets what any new file
  // of the user gets.
  fchmod(work.Descriptor(), 0666 & ~CreationMask());
  work.FinalName = target;
}

}  // namespace qob
