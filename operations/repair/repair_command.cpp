/*
 * Runs the repair command in two stages: sector recovery from the recovery record into one output,
 * then, when needed, structure reconstruction into another. The recovered output is created before
 * RecoverSectors runs, and is closed and counted, or deleted when there is no record, before
 * reconstruction creates its own output.
 */
#include <utility>

#include "archive/reader/archive.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/recovery/recover_sectors.h"
#include "operations/repair/reconstruct.h"
#include "operations/repair/repair.h"
#include "operations/repair/repair_outputs.h"

namespace qob {

namespace {

constexpr const char* RECOVERED_NAME = "_recover.qob";
constexpr const char* RECONSTRUCTED_NAME = "_reconst.qob";

}  // namespace

void RepairCommand(Operation& op) {
  op.CurrentArchiveName = op.Cmd.ArchiveName;
  Archive damaged(op);
  damaged.OpenOrStop(op.Cmd.ArchiveName);  // read-only: the damaged archive is never changed

  File recovered(op);
  std::string recoveredName = RepairOutputName(op.Cmd, RECOVERED_NAME);
  // False means the user declined to overwrite; the whole command ends here, reconstruction
  // included.
  if (!CreateRepairOutput(op, damaged, recovered, recoveredName)) return;
  op.Ui().ShowOperationText(Text(TXT_BUILD_OUTPUT, {recoveredName}));

  // What the recovery record restored, for the summary.
  const auto closeRecovered = [&] {
    ProgressCounters::Written written{recoveredName, -1, recovered.Length()};
    recovered.Close();
    op.Progress().AddWritten(std::move(written));
  };
  switch (RecoverSectors(op, damaged, recovered)) {
    case SECTORS_ALL_GOOD:
      closeRecovered();
      return;
    case SECTORS_NOT_ALL_RECOVERED:
      // A partial recovery is kept and counted even when the user then declines reconstruction.
      closeRecovered();
      if (!op.Ui().AskYesNo(LoadText(TXT_RECONSTRUCT_STRUCTURE))) return;
      break;
    case RECOVERY_RECORD_NOT_FOUND:
      // Without a record the recovered output is deleted rather than left behind, and
      // reconstruction follows without asking.
      recovered.Delete();
      break;
  }
  ReconstructArchive(op, damaged, RepairOutputName(op.Cmd, RECONSTRUCTED_NAME));
}

}  // namespace qob
