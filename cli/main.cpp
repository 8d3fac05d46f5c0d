// qob: the console archiver. It parses the command line, runs one archive operation
// through the core and returns the operation's exit code.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line/command_line_parser.h"
#include "core/operation/exit_code.h"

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
    "  t   test the archive                  d   delete files from the archive\n"
    "  c   add an archive comment            cw  write the archive comment to a file\n"
    "  k   lock the archive                  r   repair a damaged archive\n"
    "  rr  add a recovery record             s   convert to a self-extracting archive\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

}  // namespace

int main(int argc, char** argv) {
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

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const char* environment = std::getenv(qob::COMMAND_LINE_ENVIRONMENT_VARIABLE);
  const qob::ParsedCommandLine parsed =
      qob::ParseCommandLine(arguments, environment ? std::optional<std::string>(environment) : std::nullopt);
  if (!parsed.Errors.empty()) {
    for (const qob::CommandLineError& error : parsed.Errors) std::fprintf(stderr, "qob: %s\n", error.Message.c_str());
    return parsed.ExitCode;
  }
  if (parsed.Record.Command.empty()) {
    // An archive name alone: the console archiver needs to be told what to do with it.
    std::fprintf(stderr, USAGE, QOB_VERSION);
    return qob::EXIT_USER_ERROR;
  }
  // The commands are wired to the archive operations next.
  std::fprintf(stderr, "qob: %s: not available yet\n", parsed.Record.Command.c_str());
  return qob::EXIT_USER_ERROR;
}
