#pragma once
// Running a parsed command line: the archive search, then the command on every archive
// it found, through the archive shell, as the window program's command line runs it.

#include <cstdio>

#include "cli/command_line/command_line_record.h"
#include "cli/console_ui.h"
#include "formats/interfaces/command_host.h"
#include "formats/shell/archive_shell.h"

namespace qob {

struct ConsoleRun {
  CommandHost& Host;
  ArchiveShell& Shell;
  ConsoleUi& Ui;
  std::FILE* Out;  // what the user asked to see: listings, the test's verdict
};

// Runs the command of a completed record and returns the run's exit code: the highest
// of its operations' codes, or the code of why nothing could run.
int RunCommand(const CommandLineRecord& record, ConsoleRun& run);

// "qob l": lists each archive the name stands for; "qob v" (technical) with the
// entries' methods, checksums, hosts, versions and flags.
int RunListing(const CommandLineRecord& record, ConsoleRun& run, bool technical);

}  // namespace qob
