#pragma once
// How far the running operation has come, as counters that the operation writes and the
// front end reads whenever it redraws (the console a few times a second, the window on a
// timer). The core never waits for a front end to show progress: it stores numbers and
// goes on, on whatever thread it runs.
//
// The numbers are independent atomics, so a reader may see the file's done count of one
// moment with its total of the next; a bar drawn from them is off by one buffer at most.
// The current name changes only at file boundaries and is guarded by a mutex; its
// generation tells a reader that it changed without taking the lock.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace qob {

class ProgressCounters {
 public:
  // What a front end reads in one go.
  struct Sample {
    std::int64_t FileDone = 0;
    std::int64_t FileTotal = 0;
    std::int64_t OverallDone = 0;
    std::int64_t OverallTotal = 0;  // 0 when the operation has no overall count
    std::int64_t PackedOutput = 0;  // packed bytes written by the operation
  };

  // Written by the operation.
  // Every count back to 0, at the start of an operation.
  void Reset();
  // A new current file: its counts back to 0, its name for the window.
  void StartFile(const std::string& name);
  void SetFile(std::int64_t done, std::int64_t total);
  void SetOverall(std::int64_t done, std::int64_t total);
  void AddPackedOutput(std::int64_t bytes);

  // Read by the front end, from any thread.
  Sample Read() const;
  std::string CurrentName() const;
  // Changes whenever the current name does.
  std::uint64_t NameGeneration() const { return Generation.load(std::memory_order_acquire); }

 private:
  std::atomic<std::int64_t> FileDone{0};
  std::atomic<std::int64_t> FileTotal{0};
  std::atomic<std::int64_t> OverallDone{0};
  std::atomic<std::int64_t> OverallTotal{0};
  std::atomic<std::int64_t> PackedOutput{0};
  std::atomic<std::uint64_t> Generation{0};
  mutable std::mutex NameLock;
  std::string Name;
};

// Whether the operation has counted anything a bar could show: a file's total or an
// overall total. A search, a scan or a list being read has none, and shows no bar.
bool HasProgress(const ProgressCounters::Sample& sample);
// The percentage a single bar shows: the whole operation's when it has an overall
// count (adding), else the current file's (extraction, repair).
int ShownPercent(const ProgressCounters::Sample& sample);

}  // namespace qob
