#include "operations/add/moved_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

bool UnchangedSince(const StoredSource& source) {
  struct stat st;
  return stat(source.DiskName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == source.Size &&
         ToDosTime(st.st_mtime) == source.ModTime;
}

}  // namespace

void DeleteMovedSources(Operation& op, const std::vector<StoredSource>& stored) {
  op.Ui().ShowOperationText(LoadText(TXT_DELETING));
  for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
    op.CheckUserBreak();
    const StoredSource& source = *it;
    if (source.Folder) {
      // Only an empty folder goes; one that still holds anything is simply kept.
      ::rmdir(source.DiskName.c_str());
      continue;
    }
    // Linux needs no write permission on a file to delete it: a read-only file is
    // deleted as it is.
    const bool unchanged = UnchangedSince(source);
    if (unchanged && ::unlink(source.DiskName.c_str()) == 0) continue;
    const int error = unchanged ? errno : 0;
    op.Report(Text(TXT_CANNOT_DELETE, {source.DiskName}));
    op.ReportSystemError(error);
  }
}

}  // namespace qob
