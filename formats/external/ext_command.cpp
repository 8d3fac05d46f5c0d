/*
 * Runs the external archiver tools for the archive formats that have command templates. Each
 * request picks the operation's template, and CheckRunnable refuses when that template is empty or
 * the tool is not installed. RunAll then expands the template run after run through one shared
 * ExpansionContext, starting the tool each time until every entry is placed. Test and print runs
 * write to the program's own standard output. Extraction runs the tool inside a staging folder in
 * the destination, moves what it wrote with MoveStagedFiles, and folds the move failures into the
 * exit code.
 */
#include "formats/external/ext_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "formats/arj/arj_comment.h"
#include "formats/external/child_process.h"
#include "formats/external/extraction_staging.h"
#include "formats/external/template_expansion.h"

namespace qob {

namespace {

// The system's temporary folder, or "/tmp" when the library names none; the error is dropped
// because an empty path already selects the fallback.
std::string TempFolder() {
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored);
  return folder.empty() ? std::string("/tmp") : folder.string();
}

// The tool runs in another folder than the program: the archive is named absolutely.
std::string AbsoluteName(const std::string& name) {
  std::error_code ignored;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ignored);
  // On failure std::filesystem::absolute gives an empty path, so the name goes on as given.
  return absolute.empty() ? name : absolute.string();
}

}  // namespace

// The format must be one that TemplatesFor knows, since the reference is bound to what its
// returned pointer points at.
ExtCommand::ExtCommand(CommandHost& host, int format)
    : ArcCommand(host), Format(format), Templates(*TemplatesFor(format)) {}

// Extraction is not among these bits. Test, delete, comment and SFX are each reported when the
// format's template for it is non-empty: CAB and LZH report only OP_TEST, ARJ all four.
unsigned ExtCommand::GetSupportedOps(const ArchiveInfo&) const {
  unsigned ops = 0;
  if (!Templates.Commands[EXT_TEST].empty()) ops |= OP_TEST;
  if (!Templates.Commands[EXT_DELETE].empty()) ops |= OP_DELETE;
  if (!Templates.Commands[EXT_COMMENT].empty()) ops |= OP_COMMENT;
  if (!Templates.Commands[EXT_SFX].empty()) ops |= OP_SFX;
  return ops;
}

int ExtCommand::CheckRunnable(ExtOperation operation, const std::string& archive) {
  // The template is checked before the tool, so a format that cannot do the operation reports it
  // unsupported even when its tool is missing.
  if (Templates.Commands[operation].empty()) return NotSupported(archive);
  const std::string tool(Templates.Tool);
  if (!ProgramInstalled(tool)) {
    Host.Ui().AddDiagnostic(
        {archive, Text(TXT_ARCHIVER_NOT_INSTALLED, {tool, std::string(Templates.DebianPackage)}), true});
    return EXIT_OPEN;
  }
  return EXIT_SUCCESS_CODE;
}

// The context copies the run's entries and keeps its cursor from one pass to the next. Each pass
// places as many names as fit. A request without entries runs once, since MoreToPlace is false
// both when the cursor never moved and when it stands at 0 of 0.
int ExtCommand::RunAll(const Run& run) {
  ExpansionContext context;
  context.Entries = run.Entries;
  // Made absolute because extraction starts the tool inside the staging folder, where a relative
  // name would not resolve.
  context.Archive = AbsoluteName(run.Archive);
  context.Password = run.Password;
  context.TempFolder = TempFolder();
  const std::string_view templateText = Templates.Commands[run.Operation];
  do {
    // A break is honoured only between runs; runs already finished keep their effect.
    if (Host.BreakRequested()) return EXIT_USER_BREAK;
    const ExpandedRun expanded = ExpandRun(templateText, context);
    if (expanded.ListFileFailed) {
      // errno is read at once, before the message calls can overwrite it.
      const int error = errno;
      Host.Ui().AddDiagnostic({run.Archive, Text(TXT_CANNOT_CREATE, {*expanded.ListFileFailed}), true});
      Host.Ui().AddDiagnostic({std::string(), std::strerror(error), false});
      return EXIT_FATAL;
    }
    const ChildResult result = RunChild(expanded.Arguments, run.Folder);
    // The list file is removed before the result is examined, so no return path below leaves it
    // behind.
    if (!expanded.ListFile.empty()) ::unlink(expanded.ListFile.c_str());
    if (!result.Started) {
      // The tool was there a moment ago; whatever stopped it, nothing was done.
      Host.Ui().AddDiagnostic(
          {run.Archive, Text(TXT_CANNOT_EXECUTE, {DisplayedCommand(expanded.Arguments)}), true});
      Host.Ui().AddDiagnostic({std::string(), std::strerror(result.StartError), false});
      return EXIT_OPEN;
    }
    // The unsigned cast turns a negative code into a value above any SuccessMax. With SuccessMax 0
    // (a template without %%E), any nonzero exit code fails the request.
    if (static_cast<unsigned>(result.ExitCode) > context.SuccessMax) {
      Host.Ui().AddDiagnostic({run.Archive, Text(TXT_ARCHIVER_EXIT_CODE, {result.ExitCode}), true});
      return EXIT_FATAL;
    }
  } while (context.MoreToPlace());
  return EXIT_SUCCESS_CODE;
}

int ExtCommand::Extract(const ExtractRequest& request) {
  // Test outranks Print and Print outranks WithPaths: a request flagged for both test and print is
  // tested.
  const ExtOperation operation = request.Test        ? EXT_TEST
                                 : request.Print     ? EXT_PRINT
                                 : request.WithPaths ? EXT_EXTRACT_WITH_PATHS
                                                     : EXT_EXTRACT_WITHOUT_PATHS;
  if (const int refused = CheckRunnable(operation, request.Archive); refused != EXIT_SUCCESS_CODE)
    return refused;
  Run run{operation, request.Archive, request.Items, request.Password, std::string()};
  // The tool's standard output is the program's: printed data goes straight through.
  if (request.Test || request.Print) return RunAll(run);

  // The staging folder is made inside the destination, so each later move is a rename on the same
  // file system.
  run.Folder = MakeStagingFolder(request.DestinationFolder);
  if (run.Folder.empty()) {
    const int error = errno;
    Host.Ui().AddDiagnostic({request.Archive, Text(TXT_CANNOT_CREATE, {request.DestinationFolder}), true});
    Host.Ui().AddDiagnostic({std::string(), std::strerror(error), false});
    return EXIT_WRITE;
  }
  // The move runs even when RunAll failed, and its failures can only raise the code, as std::max
  // keeps the larger value.
  int code = RunAll(run);
  // What the tool wrote before it failed is placed as it would have been.
  const MoveOptions options{request.DestinationFolder, request.BaseFolder, request.WithPaths,
                            request.SkipExisting};
  for (const MoveFailure& failure : MoveStagedFiles(run.Folder, options)) {
    Host.Ui().AddDiagnostic({request.Archive, Text(TXT_CANNOT_CREATE, {failure.Path}), true});
    Host.Ui().AddDiagnostic({std::string(), std::strerror(failure.Error), false});
    code = std::max(code, static_cast<int>(EXIT_WRITE));
  }
  return code;
}

int ExtCommand::Delete(const DeleteRequest& request) {
  if (const int refused = CheckRunnable(EXT_DELETE, request.Archive); refused != EXIT_SUCCESS_CODE)
    return refused;
  // Without names the tool would delete nothing, or everything: neither was asked for.
  if (request.Items.empty()) {
    Host.Ui().AddDiagnostic({request.Archive, LoadText(TXT_NO_FILES_SELECTED_FOR_OPERATION), true});
    return EXIT_USER_ERROR;
  }
  return RunAll({EXT_DELETE, request.Archive, request.Items, std::string(), std::string()});
}

std::string ExtCommand::GetComment(const std::string& archiveName) {
  // Only ARJ comments are read, straight from the archive file; any other format gives an empty
  // string.
  return Format == FMT_ARJ ? ReadArjComment(archiveName) : std::string();
}

int ExtCommand::SetComment(const MaintainRequest& request) {
  if (const int refused = CheckRunnable(EXT_COMMENT, request.Archive); refused != EXIT_SUCCESS_CODE)
    return refused;
  // No comment file removes the comment: the tool reads an empty one.
  std::string emptyFile;
  std::string commentFile = request.CommentFile;
  if (commentFile.empty()) {
    // mkostemp fills in the XXXXXX in place and creates the file empty; O_CLOEXEC keeps the
    // descriptor from the tool, and it is closed at once because only the name is needed.
    emptyFile = TempFolder() + "/QobCmtXXXXXX";
    const int handle = ::mkostemp(emptyFile.data(), O_CLOEXEC);
    if (handle < 0) {
      const int error = errno;
      Host.Ui().AddDiagnostic({request.Archive, Text(TXT_CANNOT_CREATE, {emptyFile}), true});
      Host.Ui().AddDiagnostic({std::string(), std::strerror(error), false});
      return EXIT_FATAL;
    }
    ::close(handle);
    commentFile = emptyFile;
  }
  // The comment file becomes the run's only entry, so the template's %%f places its absolute name.
  const int code = RunAll(
      {EXT_COMMENT, request.Archive, {ItemNamed(AbsoluteName(commentFile))}, std::string(), std::string()});
  // Only the temporary empty file is removed; a comment file the request named is left alone.
  if (!emptyFile.empty()) ::unlink(emptyFile.c_str());
  return code;
}

int ExtCommand::ConvertToSfx(const SfxRequest& request) {
  if (const int refused = CheckRunnable(EXT_SFX, request.Archive); refused != EXIT_SUCCESS_CODE)
    return refused;
  // No entries: the SFX template places no names, so the tool gets only the archive.
  return RunAll({EXT_SFX, request.Archive, {}, std::string(), std::string()});
}

}  // namespace qob
