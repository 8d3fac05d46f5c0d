/*
 * Runs one QOB operation between BeginOperation and EndOperation: the filled command is locked
 * before the core runs, and the host gets its answers back afterwards.
 */
#include "formats/qob/qob_operation_frame.h"

#include "core/operation/operation_guard.h"

namespace qob {

int RunQobOperation(CommandHost& host, const FillCommand& fill, const RunCore& run) {
  Operation op(host.Ui(), host.BreakToken(), host.Progress());
  op.Answers = host.Answers();
  op.BeginOperation();
  RunGuarded(op, [&] {
    fill(op.EditCommand());
    op.LockCommand();
    op.CurrentArchiveName = op.Cmd.ArchiveName;
    run(op);
  });
  op.EndOperation();
  host.TakeBackAnswers(op.Answers);
  return op.ExitCode;
}

}  // namespace qob
