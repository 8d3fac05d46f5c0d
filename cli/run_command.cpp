#include "cli/run_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "cli/archive_listing.h"
#include "cli/command_line/archive_search.h"
#include "cli/command_line/command_data_from_record.h"
#include "cli/command_line/commands.h"
#include "cli/console_requests.h"
#include "cli/human_units.h"
#include "cli/run_summary.h"
#include "cli/terminal.h"
#include "core/file/file.h"
#include "core/file/raw_descriptor.h"
#include "core/operation/exit_code.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_table.h"
#include "core/text/case.h"
#include "core/text/paths.h"
#include "formats/interfaces/sfx_modules.h"
#include "formats/qob/qob_operation_frame.h"
#include "operations/add/archive_comment_file.h"

namespace qob {

namespace {

struct FoundArchive {
  std::string Path;
  int Format = FMT_NONE;
};

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsAddCommand(CommandKind kind) {
  return kind == CommandKind::Add || kind == CommandKind::Freshen || kind == CommandKind::Update ||
         kind == CommandKind::Move;
}

// The archives the record's name stands for, with their formats; nothing after a user
// break during the search.
std::optional<std::vector<FoundArchive>> FindArchives(const CommandLineRecord& record, ConsoleRun& run) {
  const bool wildcard = HasWildcards(record.ArchiveName);
  if (wildcard) run.Ui.ShowStatus(LoadText(TXT_SEARCHING_ARCHIVES));
  const ArchiveSearchResult result = SearchArchives(
      record.ArchiveName, record.Recursion,
      [&](const std::string& path) { return run.Shell.DetectFormat(path) != FMT_NONE; },
      [&](const std::string&) { return !run.Host.BreakRequested(); });
  if (wildcard) run.Ui.ShowStatus(std::string());
  if (result.Stopped || run.Host.BreakRequested()) return std::nullopt;
  std::vector<FoundArchive> archives;
  for (const ArchiveEntry& entry : result.Archives)
    archives.push_back({entry.Path, run.Shell.DetectFormat(entry.Path)});
  return archives;
}

// Why the name stands for no archive: a file that cannot be read is the open error, a
// file that is no archive the fatal one, a wildcard that matches nothing a warning. The
// console says so even with -y: a run that did nothing must not look like a success.
int ReportNoArchives(const std::string& name, ConsoleUi& ui) {
  if (HasWildcards(name)) {
    ui.AddDiagnostic({name, LoadText(TXT_NO_ARCHIVES_FOUND), true});
    return EXIT_WARNING;
  }
  // O_NONBLOCK: a named pipe must not hold the program in open() for ever.
  const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) {
    const int error = errno;
    ui.AddDiagnostic({std::string(), Text(TXT_CANNOT_OPEN, {name}), true});
    ui.AddDiagnostic({std::string(), std::strerror(error), false});
    return EXIT_OPEN;
  }
  struct stat st;
  const bool regular = fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
  ::close(handle);
  if (!regular) {
    ui.AddDiagnostic({name, LoadText(TXT_NOT_A_REGULAR_FILE), true});
    return EXIT_OPEN;
  }
  ui.AddDiagnostic({name, LoadText(TXT_UNKNOWN_FORMAT), true});
  return EXIT_FATAL;
}

// A new archive is QOB unless its name says ZIP.
int NewArchiveFormat(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t slash = name.rfind('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
      CompareNoCase(std::string_view(name).substr(dot), ".zip") == 0)
    return FMT_ZIP;
  return FMT_QOB;
}

class CommandRunner {
 public:
  CommandRunner(const CommandLineRecord& record, const CommandInfo& info, ConsoleRun& run)
      : Record(record), Info(info), Run(run) {
    // A folder named on the console is archived with everything below it, as users
    // of a console archiver expect; -r- and the other recursion switches still rule.
    CommandDefaults defaults;
    defaults.RecurseMode = RECURSE_BELOW_MASKS;
    WindowAnswers answers = run.Host.Answers();
    FillCommandData(record, Base, answers, defaults);
    run.Host.SetAnswers(answers);
  }

  int Dispatch(const std::vector<FoundArchive>& archives) {
    switch (Info.Kind) {
      case CommandKind::Add:
      case CommandKind::Freshen:
      case CommandKind::Update:
      case CommandKind::Move:
        return Add(archives);
      case CommandKind::Extract:
      case CommandKind::ExtractWithPaths:
      case CommandKind::Test:
      case CommandKind::Print:
        return Extract(archives);
      case CommandKind::Delete:
        return ForEach(archives, TXT_DELETING_FROM, [&](const FoundArchive& a) { return Delete(a); });
      case CommandKind::Comment:
        // Without a comment file the comment is typed in, for the first archive only.
        if (Record.CommentFile.empty()) return CommentFromInput(archives.front());
        return ForEach(archives, TXT_COMMENTING, [&](const FoundArchive& a) { return Comment(a); });
      case CommandKind::WriteComment:
        return WriteCommentToFile(archives.front());
      case CommandKind::Lock:
        return ForEach(archives, TXT_LOCKING, [&](const FoundArchive& a) { return Lock(a); });
      case CommandKind::RecoveryRecord:
        return ForEach(archives, TXT_PROTECTING, [&](const FoundArchive& a) { return Protect(a); });
      case CommandKind::Sfx:
        return ForEach(archives, TXT_CONVERTING_TO_SFX, [&](const FoundArchive& a) { return Sfx(a); });
      case CommandKind::Repair:
        break;
    }
    return Repair();
  }

 private:
  // Adding sets its own title: "Creating archive" or "Updating archive".
  static constexpr int NO_TITLE = 0;

  template <typename Action>
  int ForEach(const std::vector<FoundArchive>& archives, int title, const Action& action) {
    int code = EXIT_SUCCESS_CODE;
    for (const FoundArchive& archive : archives) {
      if (title != NO_TITLE) Run.Ui.ShowArchiveTitle(Text(title, {NamePart(archive.Path)}));
      code = std::max(code, action(archive));
      // Every loop over the archives ends at a user break.
      if (Run.Host.BreakRequested()) return std::max(code, static_cast<int>(EXIT_USER_BREAK));
    }
    return code;
  }

  // The -sfx module for a QOB request; a ZIP archive is converted after its operation.
  std::string QobModule(int format) const {
    return Record.SfxRequested && format == FMT_QOB ? ResolveSfxModule(Record.SfxModule, FMT_QOB)
                                                    : std::string();
  }

  int ConvertZipAfterwards(const FoundArchive& archive, int code) {
    if (!Record.SfxRequested || archive.Format != FMT_ZIP || code > EXIT_WARNING) return code;
    SfxRequest request = MakeSfxRequest(Record, Base);
    request.Archive = archive.Path;
    request.Format = FMT_ZIP;
    request.SfxModule = ResolveSfxModule(Record.SfxModule, FMT_ZIP);
    request.DeletePlainArchive = true;
    return std::max(code, Run.Shell.MakeSfx(request));
  }

  int Add(std::vector<FoundArchive> targets) {
    if (targets.empty()) {
      // A wildcard that matches nothing names no archive to create.
      if (HasWildcards(Record.ArchiveName)) return ReportNoArchives(Record.ArchiveName, Run.Ui);
      targets.push_back({Record.ArchiveName, NewArchiveFormat(Record.ArchiveName)});
    }
    const unsigned errorsBefore = Run.Ui.NumberedRows();
    const int code = ForEach(targets, NO_TITLE, [&](const FoundArchive& target) {
      if (target.Format != FMT_QOB && target.Format != FMT_ZIP) {
        Run.Ui.AddDiagnostic({target.Path, LoadText(TXT_ADD_QOB_ZIP_ONLY), true});
        return static_cast<int>(EXIT_USER_ERROR);
      }
      AddRequest request = MakeAddRequest(Record, Base);
      request.Archive = target.Path;
      request.Qob = target.Format == FMT_QOB;
      request.Sfx = request.Qob && Record.SfxRequested;
      request.SfxModule = QobModule(target.Format);
      const int added = Run.Shell.AddFiles(request);
      Totals.Add(*Run.Host.Progress());
      return ConvertZipAfterwards(target, added);
    });
    // A failed run has made no archive: its counts would tell of files that are not in one.
    if (code <= EXIT_WARNING) ShowSummary(errorsBefore);
    return code;
  }

  // The closing line, when the command did anything to any file; a break says enough.
  void ShowSummary(unsigned errorsBefore) {
    if (!Totals.Any() || Run.Host.BreakRequested()) return;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Start);
    Run.Ui.Finish();
    Run.Ui.ShowSummary(SummaryLine(Info.Kind, Totals, Run.Ui.NumberedRows() - errorsBefore, elapsed));
  }

  // The destination folder named on the command line is made when it does not exist.
  bool MakeDestinationFolder(const std::string& folder) {
    if (folder.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) return true;
    Run.Ui.AddDiagnostic({std::string(), Text(TXT_CANNOT_CREATE_FOLDER, {folder}), true});
    Run.Ui.AddDiagnostic({std::string(), error.message(), false});
    return false;
  }

  int Extract(const std::vector<FoundArchive>& archives) {
    ExtractRequest request = MakeExtractRequest(Record, Base, Info.Kind);
    if (!MakeDestinationFolder(request.DestinationFolder)) return EXIT_FATAL;
    const unsigned errorsBefore = Run.Ui.NumberedRows();
    const int code =
        ForEach(archives, request.Test ? TXT_TESTING : TXT_EXTRACTING_FROM, [&](const FoundArchive& a) {
          request.Archive = a.Path;
          request.Format = a.Format;
          const int extracted = Run.Shell.ExtractFiles(request);
          Totals.Add(*Run.Host.Progress());
          return extracted;
        });
    ShowSummary(errorsBefore);
    if (request.Test && code == EXIT_SUCCESS_CODE && Run.Ui.NumberedRows() == errorsBefore &&
        Run.Host.Settings().ReadNumber(SETTING_EXTRACTION_TEST_MESSAGE)) {
      Run.Ui.Finish();
      std::fprintf(Run.Out, "%s\n", LoadText(TXT_NO_ERRORS_IN_TEST).c_str());
    }
    return code;
  }

  // Runs a command that writes an archive or a file as a whole, then says what its
  // operation wrote, from the operation's own counts (none for the external tools,
  // which count nothing).
  template <typename Action>
  int Writing(const std::string& archive, const Action& action) {
    Run.Host.Progress()->Reset();
    const auto started = std::chrono::steady_clock::now();
    const int code = action();
    RunTotals totals;
    totals.Add(*Run.Host.Progress());
    if (Run.Host.BreakRequested()) return code;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    const std::vector<std::string> lines = WrittenSummary(Info.Kind, archive, totals, elapsed);
    if (!lines.empty()) Run.Ui.Finish();
    for (const std::string& line : lines) Run.Ui.ShowSummary(line);
    return code;
  }

  int Delete(const FoundArchive& archive) {
    DeleteRequest request = MakeDeleteRequest(Record, Base);
    request.Archive = archive.Path;
    request.Format = archive.Format;
    request.SfxModule = QobModule(archive.Format);
    const int code = Writing(archive.Path, [&] { return Run.Shell.DeleteFiles(request); });
    return ConvertZipAfterwards(archive, code);
  }

  MaintainRequest Maintain(const FoundArchive& archive) const {
    MaintainRequest request = MakeMaintainRequest(Record, Base);
    request.Archive = archive.Path;
    request.Format = archive.Format;
    request.SfxModule = QobModule(archive.Format);
    return request;
  }

  int Comment(const FoundArchive& archive, const std::string& commentFile = {}) {
    MaintainRequest request = Maintain(archive);
    if (!commentFile.empty()) request.CommentFile = commentFile;
    const int code = Writing(archive.Path, [&] { return Run.Shell.WriteComment(request); });
    return ConvertZipAfterwards(archive, code);
  }

  // The console's comment editor: the comment is what the standard input holds up to
  // its end (on a terminal, up to Ctrl+D), passed on as a comment file of its own.
  // Empty input removes the comment.
  int CommentFromInput(const FoundArchive& archive) {
    Run.Ui.ShowArchiveTitle(Text(TXT_COMMENTING, {NamePart(archive.Path)}));
    if (IsTerminal(STDIN_FILENO)) Run.Ui.ShowOperationText(LoadText(TXT_TYPE_COMMENT));
    // The input is read to its end, but no more is kept than a comment can hold.
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) {
        if (Run.Host.BreakRequested()) return EXIT_USER_BREAK;
        continue;
      }
      if (got <= 0) break;
      const std::size_t room = MAX_ARCHIVE_COMMENT - std::min(text.size(), MAX_ARCHIVE_COMMENT);
      text.append(buffer, std::min(static_cast<std::size_t>(got), room));
    }
    if (Run.Host.BreakRequested()) return EXIT_USER_BREAK;
    std::error_code ignored;
    std::string name = (std::filesystem::temp_directory_path(ignored) / "QobCmtXXXXXX").string();
    const int handle = ::mkostemp(name.data(), O_CLOEXEC);
    const bool written = handle >= 0 && WriteAll(handle, text);
    const int error = errno;
    if (handle >= 0) ::close(handle);
    if (!written) {
      if (handle >= 0) ::unlink(name.c_str());
      Run.Ui.AddDiagnostic({std::string(), Text(TXT_CANNOT_CREATE, {name}), true});
      Run.Ui.AddDiagnostic({std::string(), std::strerror(error), false});
      return EXIT_FATAL;
    }
    const int code = Comment(archive, name);
    ::unlink(name.c_str());
    return code;
  }

  int Lock(const FoundArchive& archive) {
    const int code = Writing(archive.Path, [&] { return Run.Shell.LockArchive(Maintain(archive)); });
    return ConvertZipAfterwards(archive, code);
  }

  int Protect(const FoundArchive& archive) {
    const int code = Writing(archive.Path, [&] { return Run.Shell.ProtectArchive(Maintain(archive)); });
    return ConvertZipAfterwards(archive, code);
  }

  int Sfx(const FoundArchive& archive) {
    SfxRequest request = MakeSfxRequest(Record, Base);
    request.Archive = archive.Path;
    request.Format = archive.Format;
    // "S<module>" names the module in the command itself; -sfx<module> names it too.
    const std::string& module = Info.SfxModule.empty() ? Record.SfxModule : Info.SfxModule;
    request.SfxModule = ResolveSfxModule(module, archive.Format);
    return Writing(archive.Path, [&] { return Run.Shell.MakeSfx(request); });
  }

  // A damaged archive may not be recognised: the extension tells how to repair it.
  int Repair() {
    const std::string& name = Record.ArchiveName;
    const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (handle < 0) return ReportNoArchives(name, Run.Ui);
    struct stat st;
    const bool regular = fstat(handle, &st) == 0 && S_ISREG(st.st_mode);
    ::close(handle);
    if (!regular) return ReportNoArchives(name, Run.Ui);
    int format = Run.Shell.DetectFormat(name);
    if (format == FMT_NONE) format = NewArchiveFormat(name);
    if (!MakeDestinationFolder(Record.DestinationFolder)) return EXIT_FATAL;
    Run.Ui.ShowArchiveTitle(Text(TXT_REPAIRING, {NamePart(name)}));
    return Writing(name, [&] {
      return Run.Shell.RunRepair({name, format != FMT_ZIP, Record.DestinationFolder});
    });
  }

  // CW: the comment of the archive into the file named by the first file argument,
  // asking before an existing file is replaced. An archive without a comment writes
  // nothing.
  int WriteCommentToFile(const FoundArchive& archive) {
    const std::string comment = Run.Shell.ArchiveComment(archive.Path, archive.Format);
    if (comment.empty() || Record.FileArguments.empty()) return EXIT_SUCCESS_CODE;
    const std::string target = Record.FileArguments.front();
    return RunQobOperation(
        Run.Host,
        [&](CommandData& command) {
          command.ArchiveName = archive.Path;
          command.OverwriteMode = Base.OverwriteMode;
        },
        [&](Operation& op) {
          File file(op);
          std::string name = target;
          SkipReason skipped = SkipReason::None;
          if (!CreateNewFile(file, name, op.OverwriteMode(), &skipped)) {
            // Kept as it was (no terminal to ask on, -o-, or No): said, and no success.
            if (skipped == SkipReason::Skipped) op.Warn(Text(TXT_COMMENT_NOT_WRITTEN, {name}));
            if (skipped != SkipReason::None) return;
            const int error = errno;
            op.ReportForArchive(Text(TXT_CANNOT_CREATE, {name}));
            op.ReportSystemError(error);
            op.StopOperation(EXIT_FATAL);
          }
          file.Write(comment.data(), comment.size());
          file.Close();
          if (!Run.Host.BreakRequested())
            Run.Ui.ShowSummary(
                Text(TXT_SUMMARY_COMMENT_WRITTEN,
                     {archive.Path, name, ShortSize(static_cast<std::int64_t>(comment.size()))}));
        });
  }

  const CommandLineRecord& Record;
  const CommandInfo& Info;
  ConsoleRun& Run;
  CommandData Base;
  RunTotals Totals;
  const std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};

}  // namespace

int RunCommand(const CommandLineRecord& record, ConsoleRun& run) {
  const std::optional<CommandInfo> info = IdentifyCommand(record.Command);
  if (!info) {
    run.Ui.AddDiagnostic({std::string(), Text(TXT_UNKNOWN_COMMAND, {record.Command}), true});
    return EXIT_USER_ERROR;
  }
  CommandRunner runner(record, *info, run);
  if (info->Kind == CommandKind::Repair) return runner.Dispatch({});
  const std::optional<std::vector<FoundArchive>> archives = FindArchives(record, run);
  if (!archives) return EXIT_USER_BREAK;
  if (archives->empty() && !IsAddCommand(info->Kind)) return ReportNoArchives(record.ArchiveName, run.Ui);
  return runner.Dispatch(*archives);
}

int RunListing(const CommandLineRecord& record, ConsoleRun& run, bool technical) {
  const std::optional<std::vector<FoundArchive>> archives = FindArchives(record, run);
  if (!archives) return EXIT_USER_BREAK;
  if (archives->empty()) return ReportNoArchives(record.ArchiveName, run.Ui);
  int code = EXIT_SUCCESS_CODE;
  bool first = true;
  for (const FoundArchive& archive : *archives) {
    const OpenResult opened = run.Shell.OpenArchive(archive.Path, false);
    if (opened != OPEN_DONE) {
      code = std::max(code, ReportNoArchives(archive.Path, run.Ui));
      continue;
    }
    if (run.Host.BreakRequested()) return EXIT_USER_BREAK;
    if (!first) std::fputc('\n', run.Out);
    first = false;
    code = std::max(code, ListOpenedArchive(run, archive.Path, record, technical));
  }
  return code;
}

}  // namespace qob
