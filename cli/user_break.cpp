#include "cli/user_break.h"

#include <atomic>
#include <csignal>

namespace qob {

namespace {

std::atomic<CommandHost*> BreakTarget{nullptr};

void OnBreakSignal(int) {
  if (CommandHost* host = BreakTarget.load()) host->RequestBreak();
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
}

}  // namespace qob
