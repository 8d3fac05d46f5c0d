/*
 * Runs an operation's body and turns anything it throws into the operation's exit code through
 * RaiseExitCode, so a higher code already set is kept; a stop adds no message, while other
 * failures report one first.
 */
#include "core/operation/operation_guard.h"

#include <exception>
#include <new>
#include <string>

#include "core/operation/operation_stopped.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

void RunGuarded(Operation& op, const std::function<void()>& body) {
  // OperationStopped and std::bad_alloc both derive from std::exception, so their clauses must
  // come before the general one.
  try {
    body();
  } catch (const OperationStopped& stop) {
    op.RaiseExitCode(stop.ExitCode());
  } catch (const std::bad_alloc&) {
    op.Report(LoadText(TXT_NOT_ENOUGH_MEMORY));
    op.RaiseExitCode(EXIT_MEMORY);
  } catch (const std::exception& error) {
    // Say what it was rather than nothing.
    op.ReportForArchive(LoadText(TXT_ERROR) + ": " + error.what());
    op.RaiseExitCode(EXIT_FATAL);
  } catch (...) {
    op.ReportForArchive(LoadText(TXT_ERROR));
    op.RaiseExitCode(EXIT_FATAL);
  }
}

}  // namespace qob
