/*
 * Runs a program in a forked child whose working folder and HOME are the given folder and whose
 * locale is C. The child's stdin comes from a file holding input, and its stdout and stderr go to
 * files in a private temporary folder. The caller waits for the child, then returns the exit code
 * with both outputs. TreeOf here maps each regular file below a folder to its raw contents.
 */
#include "tests/sfx/run_module.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace qob::test {

ModuleRun RunProgram(const TempDir& dir, const std::string& program,
                     const std::vector<std::string>& arguments, const std::string& input) {
  TempDir io;
  const std::string in = io.Write("in", input);
  const std::string out = io / "out";
  const std::string err = io / "err";
  const pid_t child = fork();
  if (child == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Failing to open the three files or to enter the folder ends the child with 127 before exec,
    // the same code a failed exec gives.
    if (inFd < 0 || outFd < 0 || errFd < 0 || chdir(dir.Path().c_str()) != 0) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("LC_ALL", "C", 1);
    // execv does not search PATH, so program must be a path; the child keeps the parent's
    // environment apart from HOME and LC_ALL.
    execv(argv[0], argv.data());
    dprintf(2, "cannot run %s: %s\n", argv[0], strerror(errno));
    _exit(127);
  }
  ModuleRun run;
  int status = 0;
  // ExitCode is set only when the child exits normally; a failed fork, a failed wait or a death by
  // signal leaves ModuleRun's initial value.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.ExitCode = WEXITSTATUS(status);
  // The files are read only after the child has ended, so they hold all of its output.
  run.Out = TempDir::Read(out);
  run.Err = TempDir::Read(err);
  return run;
}

std::map<std::string, std::string> TreeOf(const std::string& folder) {
  std::map<std::string, std::string> tree;
  if (!std::filesystem::exists(folder)) return tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    tree[std::filesystem::relative(entry.path(), folder).string()] = TempDir::Read(entry.path().string());
  }
  return tree;
}

}  // namespace qob::test
