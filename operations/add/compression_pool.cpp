#include "operations/add/compression_pool.h"

#include <stdexcept>
#include <utility>

#include "codec/io/codec_io.h"
#include "core/operation/operation.h"
#include "core/operation/operation_stopped.h"

namespace qob {

CompressionPool::CompressionPool(Operation& op, CompressionPoolSettings settings)
    : Op(op), Settings(std::move(settings)) {}

CompressionPool::~CompressionPool() {
  {
    std::lock_guard<std::mutex> guard(Lock);
    Ending = true;
    Abandoned.store(true, std::memory_order_relaxed);
  }
  JobWaiting.notify_all();
  for (std::thread& worker : Workers) worker.join();
}

bool CompressionPool::HasRoom() const {
  std::lock_guard<std::mutex> guard(Lock);
  return HasRoomLocked();
}

bool CompressionPool::HasRoomLocked() const {
  const auto threads = static_cast<std::size_t>(Settings.Threads);
  if (InFlight.size() < threads + 1) return true;
  // Workers not started yet count as idle: they start with the jobs that need them.
  const std::size_t idle = static_cast<std::size_t>(IdleWorkers) + (threads - Workers.size());
  return Waiting.size() < idle && InFlight.size() < threads + 1 + MAX_JOBS_AHEAD &&
         HeldBytes < static_cast<std::int64_t>(Settings.MemoryBound);
}

// The writer has shown the oldest job's line: from now on its reading is the file's.
void CompressionPool::FollowOldestLocked() {
  Job& oldest = *InFlight.front();
  Op.Progress().FollowWorkerFile(oldest.Reading, oldest.Size);
}

bool CompressionPool::WaitForOldestOrRoom() {
  std::unique_lock<std::mutex> lock(Lock);
  if (InFlight.empty()) throw std::logic_error("no compression job to wait for");
  FollowOldestLocked();
  WriterWakes.wait(lock, [this] { return InFlight.front()->Done || HasRoomLocked(); });
  return InFlight.front()->Done;
}

bool CompressionPool::Empty() const {
  std::lock_guard<std::mutex> guard(Lock);
  return InFlight.empty();
}

void CompressionPool::Start(const FileHeaderRecord& header, std::unique_ptr<File> source, std::int64_t size,
                            int methodIndex) {
  auto job = std::make_unique<Job>();
  job->Header = header;
  job->Source = std::move(source);
  job->Size = size;
  job->MethodIndex = methodIndex;
  bool needsWorker = false;
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (SpareBuffers.empty()) {
      job->Packed = std::make_unique<PackedBuffer>(Settings.MemoryBound, Settings.SpillFolder);
    } else {
      job->Packed = std::move(SpareBuffers.back());
      SpareBuffers.pop_back();
    }
    Waiting.push_back(job.get());
    InFlight.push_back(std::move(job));
    // Workers are started as jobs need them: a small add does not pay for compressors
    // it never uses.
    needsWorker = Waiting.size() > static_cast<std::size_t>(IdleWorkers) &&
                  Workers.size() < static_cast<std::size_t>(Settings.Threads);
  }
  if (needsWorker) StartWorker();
  JobWaiting.notify_one();
}

void CompressionPool::StartWorker() {
  Packers.push_back(Settings.MakePacker(&Abandoned));
  EntryPacker& packer = *Packers.back();
  std::lock_guard<std::mutex> guard(Lock);
  Workers.emplace_back([this, &packer] { Work(packer); });
}

void CompressionPool::Work(EntryPacker& packer) {
  std::unique_lock<std::mutex> lock(Lock);
  for (;;) {
    ++IdleWorkers;
    // A writer waiting for a long oldest job may now start another for this worker.
    WriterWakes.notify_all();
    JobWaiting.wait(lock, [this] { return Ending || !Waiting.empty(); });
    --IdleWorkers;
    if (Ending) return;
    Job& job = *Waiting.front();
    Waiting.pop_front();
    lock.unlock();
    try {
      job.Packed->Clear();
      packer.CountReadingIn(&job.Reading);
      job.Read = packer.Compress(job.Header, *job.Source, job.Size, job.MethodIndex, *job.Packed);
    } catch (...) {
      job.Error = std::current_exception();
    }
    packer.CountReadingIn(nullptr);
    lock.lock();
    job.Done = true;
    if (!job.Error) {
      job.Held = job.Packed->Size();
      HeldBytes += job.Held;
    }
  }
}

CompressedEntry CompressionPool::TakeOldest() {
  std::unique_ptr<Job> job;
  {
    std::unique_lock<std::mutex> lock(Lock);
    if (InFlight.empty()) throw std::logic_error("no compression job to take");
    FollowOldestLocked();
    WriterWakes.wait(lock, [this] { return InFlight.front()->Done; });
    job = std::move(InFlight.front());
    InFlight.pop_front();
    HeldBytes -= job->Held;
  }
  if (job->Error) {
    Recycle(std::move(job->Packed));
    std::rethrow_exception(job->Error);
  }
  return {job->Read, std::move(job->Packed), std::move(job->Source)};
}

// Spares for one job per worker and the writer's: the buffers of the jobs started ahead
// are let go, with their memory.
void CompressionPool::Recycle(std::unique_ptr<PackedBuffer> buffer) {
  std::lock_guard<std::mutex> guard(Lock);
  if (SpareBuffers.size() < static_cast<std::size_t>(Settings.Threads) + 1)
    SpareBuffers.push_back(std::move(buffer));
}

void StopForJobFailure(Operation& op, const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const SpillFailed& spill) {
    StopForSpillFailure(op, spill);
  } catch (const SourceReadFailed& read) {
    errno = read.Error;
    op.RaiseError(ErrorKind::Read, EXIT_FATAL);
  } catch (const OperationStopped& stop) {
    // A worker stops at the user's break, which the operation records as its own.
    if (stop.ExitCode() == EXIT_USER_BREAK) op.UserBreak = true;
    op.StopOperation(stop.ExitCode());
  }
  throw std::logic_error("a compression job failure that went on");
}

}  // namespace qob
