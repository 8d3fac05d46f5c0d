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
//
// The overall count is either set by the operation as it goes (adding knows how many
// bytes it has read of all its files) or made of files: the operation plans the bytes
// of the files it will process (extraction, from the archive's headers), and every
// file's own count adds to the overall one as the next file starts.
//
// Adding with worker threads, files are read side by side and only one of them is the
// current file: the one the operation's thread waits for. Each worker counts its file's
// reading in a WorkerFile; the file's count becomes the current file's progress from the
// moment the operation's thread follows it, until the operation starts the next file.
//
// The tally (files done, their bytes, files skipped and outputs not made) is what the
// front end's closing summary says; it only ever grows during an operation. An
// operation that writes an archive or another file as a whole (deleting, commenting,
// locking, protecting, converting, repairing) also says which file it wrote and its
// size before and after, for the same summary.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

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
  // What the operation has done, for the summary at its end.
  struct Tally {
    std::int64_t Files = 0;    // files added, extracted, tested, deleted or recovered
    std::int64_t Bytes = 0;    // their unpacked bytes; a comment's bytes for a comment
    std::int64_t Skipped = 0;  // files left as they were because their output exists
    std::int64_t Failed = 0;   // files that could not be read or outputs not made
  };
  // A file the operation wrote as a whole.
  struct Written {
    std::string Name;
    std::int64_t SizeBefore = -1;  // -1: the file is new
    std::int64_t SizeAfter = -1;   // -1: the file was removed
  };

  // A file read on a worker thread: what it read so far, and whether that is the
  // current file's progress. Lives as long as the worker reads the file.
  struct WorkerFile {
    std::atomic<std::int64_t> Done{0};
    std::atomic<bool> Followed{false};
  };

  // Written by the operation.
  // Every count back to 0, at the start of an operation.
  void Reset();
  // A new current file: its counts back to 0, its name for the window.
  void StartFile(const std::string& name);
  void SetFile(std::int64_t done, std::int64_t total);
  // The worker's reading of its file, from the worker's thread: the current file's
  // progress too once the file is followed.
  void CountWorkerFile(WorkerFile& file, std::int64_t done, std::int64_t total);
  // The worker's file is the current one (started with StartFile), from the operation's
  // thread: its progress follows the worker's count until the next StartFile.
  void FollowWorkerFile(WorkerFile& file, std::int64_t total);
  void SetOverall(std::int64_t done, std::int64_t total);
  // Adding: every reader of the operation's sources adds what it read, from whatever
  // thread it runs on; a file left out or read again takes its bytes back (negative).
  void AddOverallDone(std::int64_t bytes);
  void AddOverallTotal(std::int64_t bytes);
  // Adds bytes to the overall total of an operation whose overall count is made of its
  // files' counts.
  void PlanOverall(std::int64_t bytes);
  void AddPackedOutput(std::int64_t bytes);
  void CountDone(std::int64_t bytes);
  void CountSkipped();
  void CountFailed();
  void AddWritten(Written file);

  // Read by the front end, from any thread.
  Sample Read() const;
  Tally ReadTally() const;
  std::vector<Written> ReadWritten() const;
  std::string CurrentName() const;
  // Changes whenever the current name does.
  std::uint64_t NameGeneration() const { return Generation.load(std::memory_order_acquire); }

 private:
  std::atomic<std::int64_t> FileDone{0};
  std::atomic<std::int64_t> FileTotal{0};
  std::atomic<std::int64_t> OverallDone{0};
  std::atomic<std::int64_t> OverallTotal{0};
  std::atomic<std::int64_t> PackedOutput{0};
  // The overall count is made of files: the done counts of the files before this one.
  std::atomic<bool> OverallFromFiles{false};
  std::atomic<std::int64_t> FinishedFiles{0};
  std::atomic<std::int64_t> DoneFiles{0};
  std::atomic<std::int64_t> DoneBytes{0};
  std::atomic<std::int64_t> SkippedFiles{0};
  std::atomic<std::int64_t> FailedFiles{0};
  std::atomic<std::uint64_t> Generation{0};
  mutable std::mutex NameLock;  // guards Name and WrittenFiles
  std::string Name;
  std::vector<Written> WrittenFiles;
};

// Whether the operation has counted anything a bar could show: a file's total or an
// overall total. A search, a scan or a list being read has none, and shows no bar.
bool HasProgress(const ProgressCounters::Sample& sample);
// The percentage a single bar shows: the whole operation's when it has an overall
// count (adding), else the current file's (extraction, repair).
int ShownPercent(const ProgressCounters::Sample& sample);

}  // namespace qob
