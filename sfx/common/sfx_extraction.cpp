/*
 * Runs one test or extract-with-paths operation from a ModuleRequest. The command is filled in and
 * locked inside RunGuarded, then the format's extract runs. Afterwards qob's summary line goes to
 * stderr, but only when the run ended with at most a warning and something was counted.
 */
#include "sfx/common/sfx_extraction.h"

#include <chrono>

#include "cli/run_summary.h"
#include "core/operation/operation_guard.h"

namespace qob {

int RunSfxExtraction(SfxConsole& ui, const ModuleRequest& request,
                     const std::function<void(Operation&)>& extract) {
  // Taken before the operation begins, so the elapsed time covers the whole run.
  const auto started = std::chrono::steady_clock::now();
  Operation op(ui, SfxBreakToken());
  op.Answers.AssumeYes = request.AssumeYes;
  op.BeginOperation();
  const CommandKind kind =
      request.Action == SfxAction::Test ? CommandKind::Test : CommandKind::ExtractWithPaths;
  RunGuarded(op, [&] {
    CommandData& command = op.EditCommand();
    command.Command = kind;
    command.ArchiveName = request.Archive;
    command.ArchiveNames.Add(request.Archive);
    // Everything, as qob's "x" with no file names.
    command.FileMasks.Add("*");
    command.DestinationFolder = request.Destination;
    command.Password = request.Password;
    // Every command field is set before the command is locked and the extraction starts.
    op.LockCommand();
    op.CurrentArchiveName = request.Archive;
    extract(op);
  });
  RunTotals totals;
  totals.Add(op.Progress());
  const unsigned errors = ui.NumberedRows();
  op.EndOperation();
  // An error exit, or totals with nothing counted, leaves the summary out.
  if (op.ExitCode <= EXIT_WARNING && totals.Any()) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ui.Say(SummaryLine(kind, totals, errors, elapsed));
  }
  return op.ExitCode;
}

}  // namespace qob
