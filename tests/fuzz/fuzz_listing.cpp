// Arbitrary bytes as a file handed to the archive shell: every registered listing reader
// bids, the best bidders open in turn, and the item list is read and browsed. Recognition
// and listing must end without a crash, a hang, or a read outside a buffer, whatever the
// bytes, and a header that lies about its sizes must end the list.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/file/file_attributes.h"
#include "core/operation/user_interface.h"
#include "core/settings/settings_store.h"
#include "formats/interfaces/command_host.h"
#include "formats/shell/archive_shell.h"
#include "tests/fuzz/memory_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static qob::fuzz::MemoryInputFile input("fuzz_listing");
  const std::string& path = input.Fill(data, size);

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
