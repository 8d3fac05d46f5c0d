#pragma once
// The window program from start to end: settings and first run, texts, priority, the
// command line (the console archiver's parser), the start folder or archive, handing an
// archive to a running instance, the temporary-folder sweep, the window's placement, the
// event loop and the exit steps.

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace ambrix {

// What the command line asks of the window program.
struct StartRequest {
  QString Folder;   // a start folder
  QString Archive;  // an archive to open
  QString Command;  // a command to run without showing the window
  std::vector<std::string> Errors;
  int ExitCode = 0;  // the parser's: nonzero when the line is wrong
};

// The program's arguments (without its name) and the value of the environment variable
// "qob", through the console archiver's parser.
StartRequest ReadCommandLine(const std::vector<std::string>& arguments,
                             const std::optional<std::string>& environment);

int RunAmbrix(int argc, char** argv);

}  // namespace ambrix
