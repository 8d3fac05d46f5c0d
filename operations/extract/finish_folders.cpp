/*
 * Once an archive is done, sets the permissions and modification time of each folder made for its
 * folder entries, deepest first, then empties the list. Each folder is reached through a
 * descriptor of its parent opened beneath the destination, and is changed without following links.
 */
#include "operations/extract/finish_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <string_view>

#include "core/file/beneath_path.h"
#include "core/file/file_attributes.h"

namespace qob {

void FinishFolders(const std::string& destination, std::vector<FolderToFinish>& folders) {
  const auto depth = [](const FolderToFinish& folder) {
    // Depth is the count of "/" in the relative path: "a/b/c" gives 2.
    return std::count(folder.Relative.begin(), folder.Relative.end(), '/');
  };
  // Stable, so folders of equal depth keep the order their entries came in.
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const FolderToFinish& a, const FolderToFinish& b) { return depth(a) > depth(b); });
  for (const FolderToFinish& made : folders) {
    const std::size_t slash = made.Relative.rfind('/');
    // "a/b" gives parent "a" and leaf "b"; a name with no "/" has the destination itself as its
    // parent.
    const std::string leaf = slash == std::string::npos ? made.Relative : made.Relative.substr(slash + 1);
    BeneathFolder parent = OpenFolderBeneath(
        destination, slash == std::string::npos ? std::string_view() : std::string_view(made.Relative).substr(0, slash),
        false);
    const int folder = parent.Descriptor.Get();
    struct stat st;
    // Whatever took the folder's place since (a link) is left alone.
    if (folder < 0 || fstatat(folder, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
      continue;
    const mode_t permissions = EntryPermissions(made.HostOS, made.Attributes, st.st_mode, true);
    // Only a mode that differs in its permission, set-id or sticky bits is changed.
    if (permissions != (st.st_mode & 07777)) fchmodat(folder, leaf.c_str(), permissions, 0);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;  // the access time stays as it is
    times[1].tv_sec = static_cast<std::time_t>(made.Modified);
    times[1].tv_nsec = 0;
    utimensat(folder, leaf.c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  folders.clear();
}

}  // namespace qob
