#pragma once
// Runs the built console archiver as a user would, for the end-to-end tests.

#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace qob::test {

using QobRun = ProgramRun;

// Runs qob with the arguments in the folder, which is also its home: its settings file
// ($XDG_CONFIG_HOME/ambrix/ambrix.ini) and log ($XDG_STATE_HOME/ambrix/qob.log) live in
// SettingsPath and LogPath. stdin is the given text, so no prompt has a terminal.
inline QobRun RunQob(const TempDir& dir, const std::vector<std::string>& arguments,
                     const std::string& input = "") {
  return RunProgram(dir, QOB_PROGRAM, arguments, input);
}
// RunQob with the current folder moved to folder, a folder inside dir given by its
// relative name; dir stays the home.
inline QobRun RunQobIn(const TempDir& dir, const std::string& folder,
                       const std::vector<std::string>& arguments, const std::string& input = "") {
  return RunProgramIn(dir, folder, QOB_PROGRAM, arguments, input);
}

// In a child process just forked: makes the folder its home and current folder (its
// settings and log live there) and runs qob with the arguments. Never returns.
[[noreturn]] inline void ExecQobIn(const TempDir& dir, const std::string& folder,
                                   std::vector<std::string> arguments) {
  ExecProgramIn(dir, folder, QOB_PROGRAM, std::move(arguments));
}

inline std::string SettingsPath(const TempDir& dir) {
  return dir / ".config/ambrix/ambrix.ini";
}
inline std::string LogPath(const TempDir& dir) {
  return dir / ".state/ambrix/qob.log";
}

}  // namespace qob::test
