// Serving the item list of the current archive folder by folder.

#include "core/file/file_attributes.h"
#include "core/text/case.h"
#include "formats/shell/archive_shell.h"

namespace qob {

bool ArchiveShell::ChangeFolder(const std::string& folder) {
  Cursor = 0;
  if (folder == "\\") {
    Folder.clear();
  } else if (folder == "..") {
    if (Folder.empty()) return false;
    const std::size_t last = Folder.rfind('\\');
    Folder.erase(last == std::string::npos ? 0 : last);
  } else {
    Folder = folder;
  }
  return true;
}

bool ArchiveShell::NextFolderItem(ListItem& item) {
  const std::size_t n = Folder.size();
  while (Cursor < ItemList.size()) {
    const ListItem& candidate = ItemList[Cursor++];
    const std::string& name = candidate.Name;
    std::size_t below = 0;  // where the part below the current folder begins
    if (n > 0) {
      if (name.size() <= n || name[n] != '\\' || CompareNoCaseN(name, Folder, n) != 0) continue;
      below = n + 1;
    }
    // At the root a leading "\" names no folder, so the search starts after it.
    const std::size_t separator = name.find('\\', n > 0 ? below : 1);
    if (separator != std::string::npos) {
      item = ListItem();
      item.Name = name.substr(0, separator);
      item.Attributes = FILE_ATTR_FOLDER;
      item.Modified = candidate.Modified;
      return true;
    }
    item = candidate;
    return true;
  }
  Cursor = 0;
  return false;
}

}  // namespace qob
