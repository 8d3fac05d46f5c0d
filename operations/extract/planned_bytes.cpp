#include "operations/extract/planned_bytes.h"

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/operation/operation.h"
#include "core/text/code_page.h"
#include "operations/extract/entry_names.h"
#include "operations/extract/entry_selection.h"

namespace qob {

std::int64_t PlannedBytes(const CommandData& command, const std::string& archiveName) {
  // An operation of its own, which nobody watches: its reports and stops stay here.
  SilentUserInterface silent;
  Operation look(silent);
  std::int64_t total = 0;
  try {
    Archive archive(look);
    if (!archive.Open(archiveName) || !archive.CheckFormat(true)) return 0;
    archive.SkipArchiveHeader();
    while (archive.NextBlock(BLOCK_FILE) > 0) {
      const FileHeaderRecord& header = archive.FileHeader;
      const std::string name = SafeEntryName(OemToAnsi(header.WorkingName));
      if (archive.Solid || IsSelected(command, name)) total += header.UnpSize;
      archive.SkipBlock();
    }
  } catch (const OperationStopped&) {
    // What was counted before the archive ended stands.
  }
  return total;
}

}  // namespace qob
