#include "formats/qob/qob_operation_frame.h"

#include <exception>
#include <new>
#include <string>

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

int RunQobOperation(CommandHost& host, const FillCommand& fill, const RunCore& run) {
  Operation op(host.Ui(), host.BreakToken(), host.Progress());
  op.Answers = host.Answers();
  op.BeginOperation();
  try {
    fill(op.EditCommand());
    op.LockCommand();
    op.CurrentArchiveName = op.Cmd.ArchiveName;
    run(op);
  } catch (const OperationStopped& stop) {
    // The core has reported why; the stop carries the outcome.
    op.RaiseExitCode(stop.ExitCode());
  } catch (const std::bad_alloc&) {
    op.Report(LoadText(TXT_NOT_ENOUGH_MEMORY));
    op.RaiseExitCode(EXIT_MEMORY);
  } catch (const std::exception& error) {
    // A failure the core did not foresee: say what it was rather than nothing.
    op.ReportForArchive(LoadText(TXT_ERROR) + ": " + error.what());
    op.RaiseExitCode(EXIT_FATAL);
  } catch (...) {
    op.ReportForArchive(LoadText(TXT_ERROR));
    op.RaiseExitCode(EXIT_FATAL);
  }
  op.EndOperation();
  host.TakeBackAnswers(op.Answers);
  return op.ExitCode;
}

}  // namespace qob
