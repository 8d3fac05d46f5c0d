// The folders of folder entries: made beneath the destination when their entry comes,
// finished (time, and a Unix entry's mode) when the archive is done.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "archive/format/qob_format.h"
#include "core/file/beneath_path.h"
#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/extract/extraction.h"

namespace qob {

// The folder and those on its way are made beneath the destination, never through a
// link; its time and permissions wait until its files are in it (FinishFolders).
void Extraction::MakeFolder(const std::string& relative, const FileHeaderRecord& header) {
  const std::string& destination = Op.Cmd.DestinationFolder;
  BeneathFolder folder = OpenFolderBeneath(destination, relative, true);
  if (!folder.LinkMet.empty()) return ReportLinkInPath(header.WorkingName, folder.LinkMet);
  if (folder.Descriptor.Get() < 0) {
    Op.Warn(Text(TXT_CANNOT_CREATE_FOLDER, {PathBeneath(destination, relative)}));
    Op.ReportSystemError(folder.Error);
    return;
  }
  if (header.NameCut) Op.Warn(Text(TXT_NAME_CUT, {PathBeneath(destination, relative)}));
  Folders.push_back({relative, header.FileTime, header.HostOS, header.FileAttr});
}

// Files written into a folder change its time, and a folder made read-only could not
// take its files: each folder is finished after the archive, the deepest first, so
// that finishing one does not change the time of a folder already finished.
void Extraction::FinishFolders() {
  const auto depth = [](const MadeFolder& folder) {
    return std::count(folder.Relative.begin(), folder.Relative.end(), '/');
  };
  std::stable_sort(Folders.begin(), Folders.end(),
                   [&](const MadeFolder& a, const MadeFolder& b) { return depth(a) > depth(b); });
  for (const MadeFolder& made : Folders) {
    const std::size_t slash = made.Relative.rfind('/');
    const std::string leaf = slash == std::string::npos ? made.Relative : made.Relative.substr(slash + 1);
    BeneathFolder parent = OpenFolderBeneath(
        Op.Cmd.DestinationFolder,
        slash == std::string::npos ? std::string_view() : std::string_view(made.Relative).substr(0, slash),
        false);
    const int folder = parent.Descriptor.Get();
    struct stat st;
    // Whatever took the folder's place since (a link) is left alone.
    if (folder < 0 || fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
      continue;
    const mode_t permissions = EntryPermissions(made.HostOS, made.Attributes, st.st_mode, true);
    if (permissions != (st.st_mode & 07777)) fchmodat(folder, leaf.c_str(), permissions, 0);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
    times[1].tv_sec = FromDosTime(made.Time);
    times[1].tv_nsec = 0;
    utimensat(folder, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  Folders.clear();
}

}  // namespace qob
