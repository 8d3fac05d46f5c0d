// The console archiver run as a program where the terminal's plumbing misbehaves: an
// archive name that is a named pipe, an output pipe whose reader went away, and a kill
// that comes while the program waits in a call that never looks at the break.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/console/run_qob.h"

namespace qob::test {
namespace {

// Long enough for any run here on a loaded machine; a run that takes it is stuck.
constexpr auto STUCK = std::chrono::seconds(30);

struct Outcome {
  bool Ended = false;  // false: still running when given up on (then killed)
  bool Exited = false;
  int ExitCode = -1;
  int Signal = 0;
};

// Whether the process has path open for reading only, polled until STUCK has passed.
// The test's own descriptor on the pipe is open for reading and writing, and the child
// holds a copy of it until it starts qob; only qob's read end counts.
bool WaitUntilOpenedForReading(pid_t process, const std::string& path) {
  const std::string proc = "/proc/" + std::to_string(process);
  const auto giveUp = std::chrono::steady_clock::now() + STUCK;
  while (std::chrono::steady_clock::now() < giveUp) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error)) {
      std::error_code linkError;
      if (std::filesystem::read_symlink(entry.path(), linkError) != path) continue;
      std::ifstream info(proc + "/fdinfo/" + entry.path().filename().string());
      std::string field;
      while (info >> field && field != "flags:") {
      }
      unsigned flags = 0;
      if (info >> std::oct >> flags && (flags & O_ACCMODE) == O_RDONLY) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Starts qob in the folder with the given standard descriptors (the child's own
// settings and log live in the folder, as with RunQob).
pid_t StartQob(const TempDir& dir, const std::vector<std::string>& arguments, int in, int out, int err) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program, whatever the test runner does
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    ExecQobIn(dir, ".", arguments);
  }
  return child;
}

Outcome WaitFor(pid_t child, std::chrono::steady_clock::duration limit = STUCK) {
  Outcome outcome;
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &status, WNOHANG) == child) {
      outcome.Ended = true;
      outcome.Exited = WIFEXITED(status);
      outcome.ExitCode = outcome.Exited ? WEXITSTATUS(status) : -1;
      outcome.Signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      return outcome;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return outcome;
}

int OpenNull() {
  return open("/dev/null", O_RDWR | O_CLOEXEC);
}

TEST(ConsoleRewriteSafetyTest, ANamedPipeAsTheArchiveIsRefusedWithoutWaiting) {
  TempDir dir;
  dir.Write("f.txt", "data");
  ASSERT_EQ(mkfifo((dir / "pipe.qob").c_str(), 0600), 0);
  const int null = OpenNull();
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"l", "pipe.qob"}, {"t", "pipe.qob"}, {"x", "pipe.qob"}, {"a", "pipe.qob", "f.txt"}}) {
    SCOPED_TRACE(arguments.front());
    const Outcome outcome = WaitFor(StartQob(dir, arguments, null, null, null));
    ASSERT_TRUE(outcome.Ended);
    EXPECT_TRUE(outcome.Exited);
    EXPECT_NE(outcome.ExitCode, 0);
  }
  close(null);
  struct stat st;
  ASSERT_EQ(lstat((dir / "pipe.qob").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// "qob a new.qob src 2>&1 | head -1": the reader is gone before the program writes.
TEST(ConsoleRewriteSafetyTest, AClosedOutputPipeLosesTheOutputButNotTheArchive) {
  TempDir dir;
  for (int i = 0; i < 20; ++i) dir.Write("src/file" + std::to_string(i) + ".txt", std::string(5000, 'a' + i));
  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  close(pipeEnds[0]);
  const int null = OpenNull();
  const Outcome outcome =
      WaitFor(StartQob(dir, {"a", "-r", "new.qob", "src/"}, null, pipeEnds[1], pipeEnds[1]));
  close(pipeEnds[1]);
  close(null);
  ASSERT_TRUE(outcome.Ended);
  EXPECT_EQ(outcome.Signal, 0);
  EXPECT_EQ(outcome.ExitCode, 0);
  const QobRun test = RunQob(dir, {"l", "new.qob"});
  EXPECT_EQ(test.ExitCode, 0) << test.Err;
  EXPECT_NE(test.Out.find("file19.txt"), std::string::npos) << test.Out;
}

// A comment file that is a named pipe whose writer sends nothing: the read waits, and
// the first SIGTERM must end the program all the same, the archive untouched.
TEST(ConsoleRewriteSafetyTest, TheFirstTerminationSignalEndsAWaitingProgram) {
  TempDir dir;
  RunQob(dir, {"a", "arc.qob", dir.Write("f.txt", "data")});
  const std::string before = TempDir::Read(dir / "arc.qob");
  ASSERT_FALSE(before.empty());
  const std::string pipePath = dir / "comment.pipe";
  ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
  const int writer = open(pipePath.c_str(), O_RDWR | O_CLOEXEC);  // a writer that never writes
  ASSERT_GE(writer, 0);
  const int null = OpenNull();
  const pid_t child = StartQob(dir, {"c", "-zcomment.pipe", "arc.qob"}, null, null, null);
  // The program opens the pipe long after it installs its signal handlers, so once it
  // holds the pipe's read end a SIGTERM meets the handler, however slow the start.
  ASSERT_TRUE(WaitUntilOpenedForReading(child, pipePath)) << "qob never opened the comment pipe";
  kill(child, SIGTERM);
  const Outcome outcome = WaitFor(child);
  close(writer);
  close(null);
  ASSERT_TRUE(outcome.Ended);
  EXPECT_EQ(outcome.ExitCode, 255);
  EXPECT_EQ(TempDir::Read(dir / "arc.qob"), before);
}

}  // namespace
}  // namespace qob::test
