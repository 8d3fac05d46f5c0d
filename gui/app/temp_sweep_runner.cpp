/*
 * Runs the stale temporary-entry sweep on a detached thread and, at exit, either stops it or runs
 * the exit pass.
 */
#include "gui/app/temp_sweep_runner.h"

#include <chrono>
#include <thread>

#include "core/file/temp_sweep.h"

namespace ambrix {

namespace {
constexpr int STOP_ROUNDS = 10;
constexpr auto STOP_ROUND = std::chrono::milliseconds(100);
}  // namespace

TempSweepRunner::~TempSweepRunner() {
  if (!Finished) Finish();
}

void TempSweepRunner::Start() {
  State->Running.store(true);
  std::thread([state = State] {
    qob::SweepStaleTempEntries(true, state->KeepRunning);
    state->Running.store(false);
  }).detach();
}

bool TempSweepRunner::Finish() {
  Finished = true;
  if (State->Running.load()) {
    State->KeepRunning.store(false);
    // Polls up to ten times, 100 ms apart, for the thread to clear Running.
    for (int round = 0; round < STOP_ROUNDS && State->Running.load(); ++round)
      std::this_thread::sleep_for(STOP_ROUND);
    return !State->Running.load();
  }
  // The exit pass's flag stays true, so nothing stops it early.
  const std::atomic<bool> keepRunning{true};
  qob::SweepStaleTempEntries(false, keepRunning);
  return true;
}

}  // namespace ambrix
