/*
 * Runs an external program through posix_spawnp with its standard input opened on /dev/null and,
 * when a folder is given, a working folder changed only in the child, then waits for it to end.
 * ProgramInstalled repeats the PATH search without starting anything, so a missing tool can be
 * reported before a run.
 */
#include "formats/external/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace qob {

namespace {

// The search path posix_spawnp uses when PATH is unset.
constexpr const char* DEFAULT_SEARCH_PATH = "/bin:/usr/bin";

// Owns a spawn file-actions object and destroys it only when init succeeded; copying is deleted so
// that it is destroyed exactly once.
class SpawnActions {
 public:
  SpawnActions() { Ok = posix_spawn_file_actions_init(&Actions) == 0; }
  ~SpawnActions() {
    if (Ok) posix_spawn_file_actions_destroy(&Actions);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &Actions; }
  bool Ok = false;

 private:
  posix_spawn_file_actions_t Actions;
};

}  // namespace

bool ProgramInstalled(const std::string& program) {
  // A name containing a slash is checked as that file and not searched for.
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : DEFAULT_SEARCH_PATH;
  std::size_t at = 0;
  // Using <= lets a trailing colon yield one last empty part: "/bin:" checks /bin and then ".".
  while (at <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', at), folders.size());
    // An empty part of PATH is the current folder.
    const std::string folder = end > at ? folders.substr(at, end - at) : std::string(".");
    if (::access((folder + '/' + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& folder) {
  ChildResult result;
  if (arguments.empty()) {
    result.StartError = EINVAL;
    return result;
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers point into arguments, which outlives the spawn call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  SpawnActions actions;
  if (!actions.Ok ||
      posix_spawn_file_actions_addopen(actions.Get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0) != 0 ||
      (!folder.empty() && posix_spawn_file_actions_addchdir_np(actions.Get(), folder.c_str()) != 0)) {
    // Any failure to set up the actions is reported as ENOMEM rather than the call's own error.
    result.StartError = ENOMEM;
    return result;
  }
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], actions.Get(), nullptr, argv.data(), environ);
  if (error != 0) {
    result.StartError = error;
    return result;
  }
  result.Started = true;
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure gives exit code 255.
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      result.ExitCode = 255;
      return result;
    }
  }
  // A child ended by signal 9 reports 137.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace qob
