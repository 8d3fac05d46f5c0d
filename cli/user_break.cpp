#include "cli/user_break.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "core/operation/exit_code.h"

namespace qob {

namespace {

std::atomic<CommandHost*> BreakTarget{nullptr};

void OnCleanStopOverdue(int) {
  _exit(EXIT_USER_BREAK);
}

void OnBreakSignal(int) {
  if (CommandHost* host = BreakTarget.load()) host->RequestBreak();
  // A call that waits (a read of a pipe whose writer sends nothing, a disk that does
  // not answer) never comes back to look at the break: the alarm ends the program
  // whatever it is doing once a clean stop has had its time.
  alarm(CLEAN_STOP_SECONDS);
}

}  // namespace

void InstallUserBreakHandlers(CommandHost& host) {
  BreakTarget.store(&host);
  struct sigaction action {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a prompt waiting for its answer is interrupted and counts as Cancel.
  // SA_RESETHAND: the second signal finds the default action and ends the program.
  action.sa_flags = SA_RESETHAND;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);

  struct sigaction overdue {};
  overdue.sa_handler = OnCleanStopOverdue;
  sigemptyset(&overdue.sa_mask);
  sigaction(SIGALRM, &overdue, nullptr);

  // A reader of the output that went away ("qob a ... | head -1") must not kill the
  // program half-way through a rewrite: writes to it fail with EPIPE instead, and only
  // the output is lost.
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace qob
