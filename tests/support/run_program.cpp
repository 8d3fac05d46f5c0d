/*
 * Runs a program in a child process with stdin, stdout and stderr redirected to files in a private
 * folder, then reads the outputs back after the child ends.
 */
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qob::test {

void ExecProgramIn(const TempDir& home, const std::string& folder, const std::string& program,
                   std::vector<std::string> arguments) {
  // execv takes mutable char pointers, hence the copies of the program and arguments, which live
  // until execv replaces the process.
  std::string path = program;
  std::vector<char*> argv{path.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string homePath = home.Path().string();
  // Runs in the child after fork: HOME and the config and state folders point into home, and
  // LC_ALL=C fixes the locale.
  if (chdir((home / folder).c_str()) != 0) _exit(127);
  setenv("HOME", homePath.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (homePath + "/.config").c_str(), 1);
  setenv("XDG_STATE_HOME", (homePath + "/.state").c_str(), 1);
  setenv("LC_ALL", "C", 1);
  unsetenv("qob");
  execv(argv[0], argv.data());
  // Reached only when execv fails; 127 then marks the failure, as it does when a file cannot be
  // opened.
  dprintf(STDERR_FILENO, "cannot run %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

ProgramRun RunProgramIn(const TempDir& home, const std::string& folder, const std::string& program,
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
    if (inFd < 0 || outFd < 0 || errFd < 0) _exit(127);
    dup2(inFd, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    ExecProgramIn(home, folder, program, arguments);
  }
  ProgramRun run;
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal leaves ExitCode at -1.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.ExitCode = WEXITSTATUS(status);
  run.Out = TempDir::Read(out);
  run.Err = TempDir::Read(err);
  return run;
}

}  // namespace qob::test
