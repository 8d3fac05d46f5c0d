/*
 * Runs the built qob program in a child process inside a temporary folder, with HOME and the XDG
 * config and state folders pointed into it, so the settings file and log named by SettingsPath and
 * LogPath stay within that folder. RunQobIn writes the given input to a file used as standard
 * input, sends standard output and error to files, waits for the child and returns its exit status
 * with both texts. ExecQobIn is the child-side step they share; callers that set up their own
 * descriptors call it directly after fork.
 */
#include "tests/cli/console/run_qob.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace qob::test {

std::string SettingsPath(const TempDir& dir) {
  return dir / ".config/ambrix/ambrix.ini";
}

std::string LogPath(const TempDir& dir) {
  return dir / ".state/ambrix/qob.log";
}

// The argv pointers point into program and the by-value arguments, which stay alive until execv;
// status 127 reports a failed chdir or exec. LC_ALL=C fixes the locale of messages, and any
// inherited variable named qob is removed.
void ExecQobIn(const TempDir& dir, const std::string& folder, std::vector<std::string> arguments) {
  std::string program = QOB_PROGRAM;
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string home = dir.Path().string();
  if (chdir((dir / folder).c_str()) != 0) _exit(127);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/.state").c_str(), 1);
  setenv("LC_ALL", "C", 1);
  unsetenv("qob");
  execv(argv[0], argv.data());
  _exit(127);
}

QobRun RunQob(const TempDir& dir, const std::vector<std::string>& arguments, const std::string& input) {
  return RunQobIn(dir, ".", arguments, input);
}

QobRun RunQobIn(const TempDir& dir, const std::string& folder, const std::vector<std::string>& arguments,
                const std::string& input) {
  // Input and captured output live in their own temporary folder, so they never show up among the
  // files in dir.
  TempDir io;
  const std::string in = io.Write("in", input);
  const std::string out = io / "out";
  const std::string err = io / "err";
  const pid_t child = fork();
  if (child == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A descriptor that cannot be opened ends the child with 127, the same status as a failed
    // exec.
    if (inFd < 0 || outFd < 0 || errFd < 0) _exit(127);
    dup2(inFd, 0);
    dup2(outFd, 1);
    dup2(errFd, 2);
    ExecQobIn(dir, folder, arguments);
  }
  QobRun run;
  int status = 0;
  // ExitCode keeps QobRun's default when fork fails, the wait fails or the child ends by a signal.
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.ExitCode = WEXITSTATUS(status);
  run.Out = TempDir::Read(out);
  run.Err = TempDir::Read(err);
  return run;
}

}  // namespace qob::test
