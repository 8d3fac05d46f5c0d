#pragma once
// A thread of the console's own that calls a function every interval until it is
// destroyed: the console redraws its bar from the operation's progress counters with
// it, so that the operation never waits for the terminal and the terminal is written a
// few times a second however fast the operation goes.
//
// The thread takes no signal: Ctrl+C must reach the thread that runs the operation, whose
// prompt is waiting in read() and counts the interrupted read as Cancel.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qob {

class ProgressSampler {
 public:
  ProgressSampler(std::chrono::milliseconds interval, std::function<void()> sample);
  // Returns once the thread has ended; a sample under way is finished first.
  ~ProgressSampler();
  ProgressSampler(const ProgressSampler&) = delete;
  ProgressSampler& operator=(const ProgressSampler&) = delete;

 private:
  void Run(std::stop_token stop);

  const std::chrono::milliseconds Interval;
  const std::function<void()> Sample;
  std::mutex WaitLock;
  std::condition_variable_any Wake;
  std::jthread Thread;  // last: it starts once everything it uses is there
};

}  // namespace qob
