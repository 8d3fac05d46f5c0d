#pragma once
// Runs a built program as its user would, for the tests that run whole programs (qob,
// the self-extracting modules): in a folder of the test, which is also the program's
// home, with stdin given so that no question has a terminal.

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace qob::test {

struct ProgramRun {
  int ExitCode = -1;  // -1: it did not exit on its own (a signal)
  std::string Out;    // stdout
  std::string Err;    // stderr
};

// Runs program with the arguments in folder, a folder inside home given by its relative
// name ("." for home itself). home is the program's home: its settings
// ($XDG_CONFIG_HOME = home/.config) and log ($XDG_STATE_HOME = home/.state) live there.
// The locale is C and the `qob` variable of default switches is unset.
ProgramRun RunProgramIn(const TempDir& home, const std::string& folder, const std::string& program,
                        const std::vector<std::string>& arguments, const std::string& input = "");
inline ProgramRun RunProgram(const TempDir& home, const std::string& program,
                             const std::vector<std::string>& arguments, const std::string& input = "") {
  return RunProgramIn(home, ".", program, arguments, input);
}

// In a child process just forked: RunProgramIn's folder and environment, then the
// program in place of the child. Never returns (127 when the program cannot run).
[[noreturn]] void ExecProgramIn(const TempDir& home, const std::string& folder, const std::string& program,
                                std::vector<std::string> arguments);

}  // namespace qob::test
