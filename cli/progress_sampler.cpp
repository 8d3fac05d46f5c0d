#include "cli/progress_sampler.h"

#include <pthread.h>
#include <signal.h>

namespace qob {

ProgressSampler::ProgressSampler(std::chrono::milliseconds interval, std::function<void()> sample)
    : Interval(interval), Sample(std::move(sample)) {
  // A new thread inherits the mask of the thread that makes it: every signal is blocked
  // around the start, so there is no moment at which the sampler could take one.
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  Thread = std::jthread([this](std::stop_token stop) { Run(stop); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

ProgressSampler::~ProgressSampler() {
  Thread.request_stop();
  Thread.join();
}

void ProgressSampler::Run(std::stop_token stop) {
  std::unique_lock<std::mutex> lock(WaitLock);
  for (;;) {
    // Nothing notifies: the wait ends when the interval has passed or a stop is asked for.
    Wake.wait_for(lock, stop, Interval, [] { return false; });
    if (stop.stop_requested()) return;
    Sample();
  }
}

}  // namespace qob
