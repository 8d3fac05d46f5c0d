// qob: the console archiver. It parses the command line, runs the command on every
// archive it names through the archive shell, and returns the operation's exit code as
// the process's exit status.

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line/command_line_parser.h"
#include "cli/command_line/commands.h"
#include "cli/command_password.h"
#include "cli/console_ui.h"
#include "cli/run_command.h"
#include "cli/terminal_text.h"
#include "cli/user_break.h"
#include "core/log/log_writer.h"
#include "core/operation/command_data.h"
#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_store.h"
#include "core/text/case.h"
#include "formats/shell/archive_shell.h"

namespace {

constexpr const char* USAGE =
    "Ambrix console archiver %s\n"
    "\n"
    "Usage: qob <command> [-<switch>...] <archive> [<files>...] [<destination>/]\n"
    "\n"
    "Commands:\n"
    "  a   add files to the archive          m   move files to the archive\n"
    "  f   freshen files in the archive      u   update files in the archive\n"
    "  e   extract files without paths       x   extract files with full paths\n"
    "  t   test the archive                  l   list the contents of the archive\n"
    "  p   print files to standard output    v   list with methods, CRCs and hosts\n"
    "  d   delete files from the archive     c   add an archive comment\n"
    "  cw  write the archive comment to a file\n"
    "  k   lock the archive                  r   repair a damaged archive\n"
    "  rr  add a recovery record             s   convert to a self-extracting archive\n"
    "\n"
    "Switches:\n"
    "  -ac       clear the archive attribute (no effect on Linux)\n"
    "  -ag[fmt]  add the date to the archive name (default yyyymmddhhnnss)\n"
    "  -ao       add only files with the archive attribute\n"
    "  -ap<path> folder inside the archive\n"
    "  -as       synchronize: drop entries whose files are gone\n"
    "  -av, -av- add authenticity information; neither add nor test it\n"
    "  -cl, -cu  names to lower or upper case\n"
    "  -df       delete files after archiving\n"
    "  -ds       do not sort files by type in solid archives\n"
    "  -ep, -ep1 store names without paths; without the base folder\n"
    "  -f, -u    freshen existing files; update with newer files\n"
    "  -kb       keep broken extracted files\n"
    "  -m<0..5>  method: 0 store, 1 fastest ... 3 normal ... 5 best\n"
    "  -md<kb>   dictionary: 64, 128, 256, 512 or 1024 KB (or -mda ... -mde)\n"
    "  -mm, -mmf, -mm-  audio compression: automatic, forced, off\n"
    "  -o+, -o-  overwrite existing files; skip existing files\n"
    "  -ol       store symbolic links as links, not the files they name\n"
    "  -p[pwd]   password (asked for when none is given)\n"
    "  -q        quiet: errors, warnings and questions only\n"
    "  -r, -r0, -r-  recurse into folders; only for wildcard masks; not at all\n"
    "  -rr[N], -rr-  recovery record of N sectors; none\n"
    "  -s, -s<N>, -se, -sv, -s-  solid; groups of N files, per extension,\n"
    "            per volume; not solid\n"
    "  -sfx[mod] make a self-extracting archive\n"
    "  -tk, -tl  keep the archive's time; set it to the latest file's time\n"
    "  -ti       list times as 2026-12-17 14:03 whatever the locale\n"
    "  -v<n>[k|b|f]  volumes of n thousand bytes (k: KB, b: bytes, f: floppy);\n"
    "            -v alone: the free space of the target disk\n"
    "  -vd       erase a removable target disk before each volume\n"
    "  -w<dir>   folder for temporary files\n"
    "  -x<mask>, -x@<list>  leave out names matching the mask or the list\n"
    "            (a folder goes with everything below it)\n"
    "  -y        assume Yes on every question\n"
    "  -z<file>  archive comment from a file\n"
    "  @<list>   file names from a list file\n"
    "  --        no switches after this\n"
    "  The environment variable \"qob\" holds switches read after the line.\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

// A long operation ends with a beep, so that a user who turned away notices.
constexpr auto LONG_OPERATION = std::chrono::seconds(10);

// "l" and "v" (the technical listing) are the console's own commands: the command
// line's parser knows the archiver's commands only. The word is parsed as a test
// command, which takes the same words, and the caller lists instead.
enum class Listing { None, Plain, Technical };

Listing TakeListingCommand(std::vector<std::string>& arguments) {
  for (std::string& word : arguments) {
    if (word == "--") return Listing::None;
    if (!word.empty() && word[0] == '-') continue;
    const bool plain = qob::CompareNoCase(word, "l") == 0;
    if (!plain && qob::CompareNoCase(word, "v") != 0) return Listing::None;
    word = "t";
    return plain ? Listing::Plain : Listing::Technical;
  }
  return Listing::None;
}

bool IsPrintCommand(const std::string& command) {
  const std::optional<qob::CommandInfo> info = qob::IdentifyCommand(command);
  return info && info->Kind == qob::CommandKind::Print;
}

// The commands that write new encrypted data, whose password is typed twice.
bool WritesNewData(const std::string& command) {
  const std::optional<qob::CommandInfo> info = qob::IdentifyCommand(command);
  if (!info) return false;
  return info->Kind == qob::CommandKind::Add || info->Kind == qob::CommandKind::Move ||
         info->Kind == qob::CommandKind::Freshen || info->Kind == qob::CommandKind::Update;
}

}  // namespace

int main(int argc, char** argv) {
  // Numbers, dates and system error texts as the user's locale has them.
  std::setlocale(LC_NUMERIC, "");
  std::setlocale(LC_TIME, "");
  std::setlocale(LC_MESSAGES, "");

  std::string_view first = argc > 1 ? argv[1] : "";
  if (first == "--version") {
    std::printf("qob %s\n", QOB_VERSION);
    return 0;
  }
  if (first == "--help" || first == "-h" || first == "-?") {
    std::printf(USAGE, QOB_VERSION);
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, USAGE, QOB_VERSION);
    return 0;
  }

  std::vector<std::string> arguments(argv + 1, argv + argc);
  const Listing listing = TakeListingCommand(arguments);
  const char* environment = std::getenv(qob::COMMAND_LINE_ENVIRONMENT_VARIABLE);
  qob::ParsedCommandLine parsed =
      qob::ParseCommandLine(arguments, environment ? std::optional<std::string>(environment) : std::nullopt);
  if (!parsed.Errors.empty()) {
    for (const qob::CommandLineError& error : parsed.Errors)
      std::fprintf(stderr, "qob: %s\n", qob::EscapeForTerminal(error.Message, true).c_str());
    return parsed.ExitCode;
  }
  if (parsed.Record.Command.empty()) {
    // An archive name alone: the console archiver needs to be told what to do with it.
    std::fprintf(stderr, USAGE, QOB_VERSION);
    return qob::EXIT_USER_ERROR;
  }

  const qob::SettingsStore settings(qob::SettingsStore::DefaultPath());
  qob::ConsoleStreams streams = qob::ConsoleStreams::Standard();
  // What "p" prints is the data on stdout: a live line redrawn on the same terminal
  // would land in the middle of it.
  if (IsPrintCommand(parsed.Record.Command)) streams.OutputIsTerminal = false;
  qob::ConsoleUi ui(settings, streams, qob::LogWriter::DefaultPath());
  ui.SetQuiet(parsed.Record.Quiet);
  qob::CommandHost host(ui, settings, qob::RunMode::CommandLine);
  qob::InstallUserBreakHandlers(host);
  ui.SampleProgress(host.Progress());
  const int asked = qob::AskCommandPassword(parsed.Record, ui, WritesNewData(parsed.Record.Command));
  if (asked != qob::EXIT_SUCCESS_CODE) return asked;

  qob::ArchiveShell shell(host);
  qob::ConsoleRun run{host, shell, ui, stdout};
  const auto start = std::chrono::steady_clock::now();
  int code = listing == Listing::None ? qob::RunCommand(parsed.Record, run)
                                      : qob::RunListing(parsed.Record, run, listing == Listing::Technical);
  if (host.BreakRequested()) code = qob::EXIT_USER_BREAK;
  ui.Finish();
  if (code != qob::EXIT_USER_BREAK && std::chrono::steady_clock::now() - start > LONG_OPERATION) ui.Sound(0);
  return code;
}
