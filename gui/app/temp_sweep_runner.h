#pragma once
// The sweep of stale temporary entries on a thread of its own at start-up, and the exit
// step: a running sweep is asked to stop and waited for at most a second; one that has
// ended is run once more, in exit mode, on the window's thread.

#include <atomic>
#include <memory>

namespace ambrix {

class TempSweepRunner {
 public:
  TempSweepRunner() = default;
  TempSweepRunner(const TempSweepRunner&) = delete;
  TempSweepRunner& operator=(const TempSweepRunner&) = delete;
  ~TempSweepRunner();

  void Start();
  // The exit step. Returns false when the start-up sweep did not stop in time (it is
  // left to end with the process).
  bool Finish();
  bool Running() const { return State->Running.load(); }

 private:
  // Shared with the thread, which may outlive this object when it does not stop in time.
  struct Shared {
    std::atomic<bool> KeepRunning{true};
    std::atomic<bool> Running{false};
  };
  std::shared_ptr<Shared> State = std::make_shared<Shared>();
  bool Finished = false;
};

}  // namespace ambrix
