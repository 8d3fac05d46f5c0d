// Arbitrary bytes as a file handed to the archive shell: every registered listing reader
// bids, the best bidders open in turn, and the item list is read and browsed. Recognition
// and listing must end without a crash, a hang, or a read outside a buffer, whatever the
// bytes, and a header that lies about its sizes must end the list.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file/file_attributes.h"
#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"
#include "formats/interfaces/command_host.h"
#include "formats/shell/archive_shell.h"

namespace {

// The file lives in memory: one descriptor for the whole run, refilled per input and
// opened by name through /proc like any disk file.
const std::string& InputPath() {
  static const std::string path = [] {
    int descriptor = memfd_create("fuzz_listing", 0);
    return "/proc/self/fd/" + std::to_string(descriptor);
  }();
  return path;
}

void Fill(const std::string& path, const std::uint8_t* data, std::size_t size) {
  int descriptor = std::stoi(path.substr(path.rfind('/') + 1));
  if (ftruncate(descriptor, 0) != 0) return;
  for (std::size_t done = 0; done < size;) {
    ssize_t put = pwrite(descriptor, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = InputPath();
  Fill(path, data, size);

  static qob::SilentUserInterface ui;
  // Listing reads no setting; a path that never exists keeps the run off the disk.
  static const qob::SettingsStore settings("/nonexistent/ambrix-fuzz.ini");
  qob::CommandHost host(ui, settings);
  qob::ArchiveShell shell(host);
  if (shell.OpenArchive(path, false) != qob::OPEN_DONE) return 0;
  // Browse the root and the first folder met there, as a window would.
  qob::ListItem item;
  std::string firstFolder;
  while (shell.NextFolderItem(item)) {
    if (firstFolder.empty() && (item.Attributes & qob::FILE_ATTR_FOLDER)) firstFolder = item.Name;
  }
  if (!firstFolder.empty() && shell.ChangeFolder(firstFolder)) {
    while (shell.NextFolderItem(item)) {
    }
  }
  return 0;
}
