// basic.sfx: the QOB self-extracting module. Put in front of a QOB archive (qob s, or
// qob a -sfx), it makes the archive a program: run, it reads itself as the archive,
// shows the archive comment and extracts, tests or lists with the core's own
// extraction, so that its safety, questions and exit codes are those of "qob x".
//
// The module has to stay below the reader's search window for the archive behind it
// (SFX_SEARCH_READ): sfx/CMakeLists.txt builds it for size and fails when it grows
// past that.

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>

#include "archive/reader/archive.h"
#include "cli/run_summary.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/code_page.h"
#include "operations/extract/extract.h"
#include "sfx/common/sfx_run.h"
#include "sfx/qob/qob_sfx_listing.h"

namespace qob {

namespace {

// The comment can be this long in an archive that the writers make.
constexpr std::size_t MAX_COMMENT = 65536;

bool ShowComment(SfxConsole& ui, const std::string& archiveName, int& exitCode) {
  Operation op(ui);
  op.BeginOperation();
  op.LockCommand();
  op.CurrentArchiveName = archiveName;
  Archive archive(op);
  bool found = false;
  try {
    archive.OpenChecked(archiveName);
    found = true;
    const std::string comment = archive.ReadArchiveComment(MAX_COMMENT);
    if (!comment.empty()) ui.Print(OemToAnsi(comment));
  } catch (const OperationStopped& stop) {
    op.RaiseExitCode(stop.ExitCode());
  }
  op.EndOperation();
  exitCode = op.ExitCode;
  return found;
}

int Extract(SfxConsole& ui, const SfxRequest& request) {
  const auto started = std::chrono::steady_clock::now();
  Operation op(ui, SfxBreakToken());
  op.Answers.AssumeYes = request.AssumeYes;
  op.BeginOperation();
  const CommandKind kind = request.Action == SfxAction::Test ? CommandKind::Test : CommandKind::ExtractWithPaths;
  try {
    CommandData& command = op.EditCommand();
    command.Command = kind;
    command.ArchiveName = request.Archive;
    command.ArchiveNames.Add(request.Archive);
    command.DestinationFolder = request.Destination;
    command.Password = request.Password;
    op.LockCommand();
    op.CurrentArchiveName = request.Archive;
    ExtractArchives(op);
  } catch (const OperationStopped& stop) {
    op.RaiseExitCode(stop.ExitCode());
  } catch (const std::bad_alloc&) {
    op.Report(LoadText(TXT_NOT_ENOUGH_MEMORY));
    op.RaiseExitCode(EXIT_MEMORY);
  } catch (const std::exception& error) {
    op.ReportForArchive(LoadText(TXT_ERROR) + ": " + error.what());
    op.RaiseExitCode(EXIT_FATAL);
  }
  RunTotals totals;
  totals.Add(op.Progress());
  const unsigned errors = ui.NumberedRows();
  op.EndOperation();
  if (op.ExitCode <= EXIT_WARNING && totals.Any()) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ui.Say(SummaryLine(kind, totals, errors, elapsed));
  }
  return op.ExitCode;
}

int Run(SfxConsole& ui, const SfxRequest& request) {
  if (request.Action == SfxAction::List) return ListQobArchive(ui, request.Archive);
  return Extract(ui, request);
}

}  // namespace

}  // namespace qob

int main(int argc, char** argv) {
  return qob::RunSfxModule(argc, argv, {qob::ShowComment, qob::Run});
}
