// basic.sfx: the QOB self-extracting module. Put in front of a QOB archive (qob s, or
// qob a -sfx), it makes the archive a program: run, it reads itself as the archive,
// shows the archive comment and extracts, tests or lists with the core's own
// extraction, so that its safety, questions and exit codes are those of "qob x".
//
// The reader finds the archive behind the module only within its first SFX_SEARCH_READ
// bytes, so sfx/CMakeLists.txt builds the module for size (docs/DECISIONS.md has where
// it stands against that window).

#include <cstdio>

#include "archive/reader/archive.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/code_page.h"
#include "operations/extract/extract.h"
#include "sfx/common/sfx_extraction.h"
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

int Run(SfxConsole& ui, const ModuleRequest& request) {
  if (request.Action == SfxAction::List) return ListQobArchive(ui, request.Archive);
  return RunSfxExtraction(ui, request, [](Operation& op) { ExtractArchives(op); });
}

}  // namespace

}  // namespace qob

int main(int argc, char** argv) {
  return qob::RunSfxModule(argc, argv, {qob::ShowComment, qob::Run});
}
