#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/extract/extract.h"
#include "operations/extract/extraction.h"

namespace qob {

bool ShowExtractAction(Operation& op, const std::string& entryName, bool testing, bool skipping) {
  const int action = skipping ? TXT_ACTION_SKIPPING : testing ? TXT_ACTION_TESTING : TXT_ACTION_EXTRACTING;
  op.Progress().StartFile(entryName);
  op.Ui().ShowFileAction(LoadText(action), entryName);
  return !op.UserBreakRequested();
}

void ExtractArchives(Operation& op, const ExtractProgress& showProgress) {
  op.ErrorCount = 0;
  Extraction extraction(op, showProgress);
  for (std::string archiveName : op.Cmd.ArchiveNames.All()) {
    while (extraction.ExtractArchive(archiveName) == RESTART_AT_FIRST_VOLUME) {
    }
    // A break seen by the progress line ended the archive without a stop; the
    // operation must still end as broken off, not as a success.
    if (op.UserBreakRequested()) op.StopOperation(EXIT_USER_BREAK);
  }
  // Entries that were found but could not be read have been reported by name: "No files
  // to extract" would wrongly say that nothing matched.
  if (extraction.ExtractedCount() == 0 && extraction.SkippedCount() == 0) {
    op.ReportForArchive(LoadText(TXT_NO_FILES_TO_EXTRACT));
    op.RaiseExitCode(EXIT_WARNING);
  }
}

}  // namespace qob
