#pragma once
// Runs the built console archiver as a user would, for the end-to-end tests.

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qob::test {

struct QobRun {
  int ExitCode = -1;
  std::string Out;  // stdout
  std::string Err;  // stderr
};

// Runs qob with the arguments in the folder, which is also its home: its settings file
// ($XDG_CONFIG_HOME/ambrix/ambrix.ini) and log ($XDG_STATE_HOME/ambrix/qob.log) live in
// SettingsPath and LogPath. stdin is the given text, so no prompt has a terminal.
QobRun RunQob(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& input = "");
// RunQob with the current folder moved to folder, a folder inside dir given by its
// relative name; dir stays the home.
QobRun RunQobIn(const TempDir& dir, const std::string& folder, const std::vector<std::string>& arguments,
                const std::string& input = "");

// In a child process just forked: makes the folder its home and current folder (its
// settings and log live there) and runs qob with the arguments. Never returns.
[[noreturn]] void ExecQobIn(const TempDir& dir, const std::string& folder,
                            std::vector<std::string> arguments);

std::string SettingsPath(const TempDir& dir);
std::string LogPath(const TempDir& dir);

}  // namespace qob::test
