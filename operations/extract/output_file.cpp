#include "operations/extract/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qob {

namespace {

// The name exists and writing to it would change a file that is known by another name.
bool LeadsToAnotherFile(const std::string& name) {
  struct stat link;
  if (lstat(name.c_str(), &link) != 0) return false;
  if (S_ISREG(link.st_mode)) return link.st_nlink > 1;
  if (!S_ISLNK(link.st_mode)) return false;
  struct stat target;
  // A dangling link would create its target wherever it points.
  if (stat(name.c_str(), &target) != 0) return true;
  return S_ISREG(target.st_mode);
}

// The name is a symbolic link to something that is neither a file nor a folder: a
// device or a pipe.
bool IsLinkToSpecialFile(const std::string& name) {
  struct stat link, target;
  return lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && stat(name.c_str(), &target) == 0 &&
         !S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode);
}

}  // namespace

bool CreateExtractedFile(File& file, std::string& name, SkipReason& skipped, std::int64_t archivedSize,
                         DosTime archivedTime) {
  Operation& op = file.Op();
  skipped = SkipReason::None;
  int mode = op.Cmd.OverwriteMode;
  // Outputs are created without following links; a link to a device is opened as it is,
  // so that the caller's check of the output stops with the write error before anything
  // is written to the device.
  if (IsLinkToSpecialFile(name)) return file.Open(name, true);
  while (LeadsToAnotherFile(name)) {
    if (mode == OVERWRITE_SKIP) {
      skipped = SkipReason::Skipped;
      return false;
    }
    if (mode == OVERWRITE_ASK) {
      const OverwriteAnswer answer = AskReplace(op, name, archivedSize, archivedTime);
      if (answer == OverwriteAnswer::No) {
        skipped = SkipReason::Skipped;
        return false;
      }
      if (answer == OverwriteAnswer::Cancel) {
        skipped = SkipReason::Cancelled;
        return false;
      }
      if (answer == OverwriteAnswer::Rename) continue;  // the new name is looked at in turn
      if (answer == OverwriteAnswer::All) op.Cmd.OverwriteMode = OVERWRITE_ALL;
    }
    // The question is answered: the output replaces the link and is not asked about again.
    if (unlink(name.c_str()) != 0) return false;
    mode = OVERWRITE_ALL;
    break;
  }
  return CreateOutputFile(file, name, mode, skipped, archivedSize, archivedTime);
}

bool IsRegularOutput(const File& file) {
  struct stat st;
  return file.IsOpen() && fstat(file.Descriptor(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace qob
