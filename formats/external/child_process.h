#pragma once
// Starting an external archiver: the argument vector as it is, through posix_spawnp
// and never a shell, in a working folder set for the child alone (the program's own
// folder never changes, other threads may rely on it), with the input of the child
// closed off so that a question it asks cannot hold the run.

#include <optional>
#include <string>
#include <vector>

namespace qob {

struct ChildResult {
  bool Started = false;
  int StartError = 0;  // errno of a failed start
  int ExitCode = 0;    // the child's exit code; 128 + the signal that ended it
};

// Runs the arguments (the first names the program, looked up in PATH) in `folder`
// (empty: the current one) and waits for the child to end.
ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& folder);

// Whether `program` can be started: a name with "/" is that file, any other is looked
// up in the folders of PATH.
bool ProgramInstalled(const std::string& program);

}  // namespace qob
