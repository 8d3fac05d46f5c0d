#pragma once
// Worker threads that compress the entries of an add while the archive's writer (the
// operation's thread) writes them in the work list's order.
//
// The writer opens each source and starts a job for it: the entry packed on a worker
// into a PackedBuffer by that worker's EntryPacker (the QOB compressor, or the ZIP
// engine's deflate). It takes the jobs back in its list's order, so that the archive
// gets the entries in the order a single thread would write them, byte for byte.
// Workers take jobs in the order they were started.
//
// Most jobs start in the list's order (JobTurn::InOrder). Threads + 1 of them are always
// allowed in flight: one buffer the writer replays while every worker fills another.
// More start while fewer than QUEUED_PER_WORKER jobs per worker wait for one, up to
// MAX_JOBS_AHEAD more and while the finished jobs waiting for their turn hold less than
// one buffer bound: the workers go on with the next files while the writer waits for a
// long job, and while it sleeps. The writer is woken in batches, when the workers are
// about to run out of jobs or the memory must be given back, not for every job: on a
// machine whose cores the workers keep busy, each wake takes a core from one of them.
// A few large files are started before all others (JobTurn::Early, chosen by the
// writer), so that the writer does not wait for a large file while the other workers
// run out of jobs they may start, and the add does not end with one worker packing a
// large file alone; they wait for their turn with their packed bytes in buffers that
// share one bound between them, the rest in temporary files. So memory stays within
// threads + 3 buffer bounds whatever the files' sizes, and the open sources within a
// few dozen.
//
// The writer shows each file's line when its turn comes and then waits for its job: that
// job's file is the current file, whose bar follows the worker's reading from then on
// (ProgressCounters::WorkerFile); the other jobs only add to the overall count.
//
// Workers touch neither the user interface nor the operation's state: what a job throws
// (a user break, a failing temporary file, a source that cannot be read) is kept with the
// job and thrown again on the writer's thread when it takes that job, in entry order.
// Destroying the pool (the writer stopped, or finished) abandons the jobs not taken:
// workers stop at their next break check and are joined before anything they use goes.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "codec/io/packed_buffer.h"
#include "core/file/file.h"
#include "core/operation/file_header_record.h"
#include "core/operation/progress_counters.h"
#include "operations/add/entry_packer.h"

namespace qob {

class Operation;

struct CompressionPoolSettings {
  int Threads = 1;
  EntryPackerFactory MakePacker;  // one packer per worker
  std::size_t MemoryBound = 0;  // of each job's buffer
  std::string SpillFolder;      // where a buffer spills first
  // Jobs started with JobTurn::Early; their buffers share one MemoryBound.
  std::size_t EarlyJobs = 0;
};

// A job's place among the writer's: in the list's order, or before it (see above).
enum class JobTurn { InOrder, Early };
// Names a started job until the writer takes it.
using JobId = std::uint64_t;

// A job taken back by the writer: what the compressor read, its packed bytes and the
// source, still open (a file stored instead of packed is read again).
struct CompressedEntry {
  PendingFileHeader Read;
  std::unique_ptr<PackedBuffer> Packed;
  std::unique_ptr<File> Source;
};

class CompressionPool {
 public:
  CompressionPool(Operation& op, CompressionPoolSettings settings);
  ~CompressionPool();
  CompressionPool(const CompressionPool&) = delete;
  CompressionPool& operator=(const CompressionPool&) = delete;

  // Whether another job in the list's order may start before the writer takes one.
  bool HasRoom() const;
  // Waits until the job is done (true) or another job may start (false). The file's bar
  // follows the job meanwhile, as in Take.
  bool WaitForJobOrRoom(JobId job);

  // Compresses source (open, at its start) as Compress does on a worker; size is what
  // the scan found and methodIndex the user's method less one. At most
  // Settings.EarlyJobs jobs may start early.
  JobId Start(const FileHeaderRecord& header, std::unique_ptr<File> source, std::int64_t size,
              int methodIndex, JobTurn turn = JobTurn::InOrder);

  // Waits for the job and hands it over; what the job threw is thrown here instead
  // (OperationStopped, SpillFailed, SourceReadFailed, or anything else). The caller has
  // started the job's file (ProgressCounters::StartFile): the file's bar follows the job
  // while it waits.
  CompressedEntry Take(JobId job);
  // A buffer the writer has replayed, for a later job.
  void Recycle(std::unique_ptr<PackedBuffer> buffer);

  // Jobs allowed in flight beyond threads + 1, for workers that would otherwise wait.
  static constexpr std::size_t MAX_JOBS_AHEAD = 64;
  // The most jobs started early: each holds its source open, and its buffer's share of
  // the bound is at least 64 KB.
  static constexpr std::size_t MAX_EARLY_JOBS = 32;
  // The most jobs in the list's order in flight at once.
  static constexpr std::size_t JobsInFlightCap(int threads) {
    return static_cast<std::size_t>(threads) + 1 + MAX_JOBS_AHEAD;
  }
  // Jobs kept waiting per worker beyond one for each idle worker, so that the workers
  // go on while the writer sleeps.
  static constexpr std::size_t QUEUED_PER_WORKER = 4;

 private:
  struct Job {
    JobId Id = 0;
    JobTurn Turn = JobTurn::InOrder;
    FileHeaderRecord Header;
    std::unique_ptr<File> Source;
    std::int64_t Size = 0;
    int MethodIndex = 0;
    std::unique_ptr<PackedBuffer> Packed;
    PendingFileHeader Read;
    std::exception_ptr Error;
    bool Done = false;
    std::int64_t Held = 0;  // packed bytes kept once done, until the writer takes them
    ProgressCounters::WorkerFile Reading;
  };

  bool HasRoomLocked() const;
  bool QueueFullLocked() const;
  bool MustWriteLocked() const;
  bool WriterMayGoOnLocked() const;
  void WakeWriterIfDueLocked();
  std::deque<std::unique_ptr<Job>>::iterator FindLocked(JobId id);
  void FollowLocked(Job& job);
  std::unique_ptr<PackedBuffer> BufferFor(JobTurn turn);
  void StartWorker();
  void Work(EntryPacker& packer);

  Operation& Op;
  const CompressionPoolSettings Settings;
  // Set when the pool is destroyed: workers stop their job at the next break check.
  std::atomic<bool> Abandoned{false};

  mutable std::mutex Lock;
  std::condition_variable JobWaiting;         // for workers: a job to start, or the end
  std::condition_variable WriterWakes;        // the writer's wait is over (WriterMayGoOnLocked)
  std::deque<std::unique_ptr<Job>> InFlight;  // started and not taken, oldest first
  std::deque<Job*> Waiting;                   // started, no worker yet
  std::size_t InOrderInFlight = 0;            // of InFlight, those in the list's order
  std::size_t EarlyStarted = 0;
  JobId NextId = 1;
  std::vector<std::unique_ptr<PackedBuffer>> SpareBuffers;
  int IdleWorkers = 0;
  // The job the writer sleeps for, and whether room for another job wakes it too.
  const Job* WriterWaitsFor = nullptr;
  bool WriterWantsRoom = false;
  std::int64_t HeldBytes = 0;  // of the jobs in order, done and not yet taken
  bool Ending = false;

  // Made on the writer's thread (an allocation failure is the writer's), one per worker.
  std::vector<std::unique_ptr<EntryPacker>> Packers;
  std::vector<std::thread> Workers;
};

// Stops the operation for what a job threw (Take), on the writer's thread, as it
// would have stopped had that thread packed the file: a failing temporary file, a
// source that cannot be read, a stop (the user's break is recorded as the operation's).
[[noreturn]] void StopForJobFailure(Operation& op, const std::exception_ptr& failure);

}  // namespace qob
