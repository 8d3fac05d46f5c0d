#include "operations/add/compression_pool.h"

#include <algorithm>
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
  return InOrderInFlight < threads + 1 || (!QueueFullLocked() && !MustWriteLocked());
}

// Enough jobs wait for the workers to go on while the writer sleeps.
bool CompressionPool::QueueFullLocked() const {
  const auto threads = static_cast<std::size_t>(Settings.Threads);
  // Workers not started yet count as idle: they start with the jobs that need them.
  const std::size_t idle = static_cast<std::size_t>(IdleWorkers) + (threads - Workers.size());
  return Waiting.size() >= idle + QUEUED_PER_WORKER * threads;
}

// The jobs done and not yet taken hold a buffer bound, or as many jobs as may be in
// flight are: only writing makes room.
bool CompressionPool::MustWriteLocked() const {
  return InOrderInFlight >= JobsInFlightCap(Settings.Threads) ||
         HeldBytes >= static_cast<std::int64_t>(Settings.MemoryBound);
}

// The writer is woken in batches: each wake is a switch away from a worker on a busy
// machine. A job done while others still wait for the workers waits for the writer,
// until the workers are about to run dry or the memory must be given back.
bool CompressionPool::WriterMayGoOnLocked() const {
  if (!WriterWaitsFor) return false;
  if (!WriterWantsRoom) return WriterWaitsFor->Done;
  const bool runningDry = Waiting.size() <= static_cast<std::size_t>(Settings.Threads);
  if (WriterWaitsFor->Done) return runningDry || MustWriteLocked();
  return runningDry && HasRoomLocked();
}

void CompressionPool::WakeWriterIfDueLocked() {
  if (WriterMayGoOnLocked()) WriterWakes.notify_one();
}

std::deque<std::unique_ptr<CompressionPool::Job>>::iterator CompressionPool::FindLocked(JobId id) {
  const auto place =
      std::find_if(InFlight.begin(), InFlight.end(), [id](const std::unique_ptr<Job>& job) { return job->Id == id; });
  if (place == InFlight.end()) throw std::logic_error("no such compression job");
  return place;
}

// The writer has shown the job's line: from now on its reading is the file's.
void CompressionPool::FollowLocked(Job& job) {
  Op.Progress().FollowWorkerFile(job.Reading, job.Size);
}

bool CompressionPool::WaitForJobOrRoom(JobId id) {
  std::unique_lock<std::mutex> lock(Lock);
  Job& job = **FindLocked(id);
  FollowLocked(job);
  WriterWaitsFor = &job;
  WriterWantsRoom = true;
  WriterWakes.wait(lock, [this] { return WriterMayGoOnLocked(); });
  WriterWaitsFor = nullptr;
  return job.Done;
}

// Early jobs share one bound between them: they wait longest for their turn.
std::unique_ptr<PackedBuffer> CompressionPool::BufferFor(JobTurn turn) {
  if (turn == JobTurn::Early) {
    // Not so small a share that a buffer spills its first bytes.
    const std::size_t least = std::min<std::size_t>(Settings.MemoryBound, std::size_t{64} << 10);
    const std::size_t share = Settings.MemoryBound / std::max<std::size_t>(Settings.EarlyJobs, 1);
    return std::make_unique<PackedBuffer>(std::max(share, least), Settings.SpillFolder);
  }
  if (SpareBuffers.empty()) return std::make_unique<PackedBuffer>(Settings.MemoryBound, Settings.SpillFolder);
  std::unique_ptr<PackedBuffer> buffer = std::move(SpareBuffers.back());
  SpareBuffers.pop_back();
  return buffer;
}

JobId CompressionPool::Start(const FileHeaderRecord& header, std::unique_ptr<File> source, std::int64_t size,
                             int methodIndex, JobTurn turn) {
  auto job = std::make_unique<Job>();
  job->Turn = turn;
  job->Header = header;
  job->Source = std::move(source);
  job->Size = size;
  job->MethodIndex = methodIndex;
  bool needsWorker = false;
  JobId id = 0;
  {
    std::lock_guard<std::mutex> guard(Lock);
    if (turn == JobTurn::Early && EarlyStarted++ >= Settings.EarlyJobs)
      throw std::logic_error("more early compression jobs than the pool was made for");
    job->Packed = BufferFor(turn);
    id = job->Id = NextId++;
    if (turn == JobTurn::InOrder) ++InOrderInFlight;
    Waiting.push_back(job.get());
    InFlight.push_back(std::move(job));
    // Workers are started as jobs need them: a small add does not pay for compressors
    // it never uses.
    needsWorker = Waiting.size() > static_cast<std::size_t>(IdleWorkers) &&
                  Workers.size() < static_cast<std::size_t>(Settings.Threads);
  }
  if (needsWorker) StartWorker();
  JobWaiting.notify_one();
  return id;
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
    // A writer waiting for a long job may now start another for this worker.
    WakeWriterIfDueLocked();
    JobWaiting.wait(lock, [this] { return Ending || !Waiting.empty(); });
    --IdleWorkers;
    if (Ending) return;
    Job& job = *Waiting.front();
    Waiting.pop_front();
    WakeWriterIfDueLocked();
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
    if (!job.Error && job.Turn == JobTurn::InOrder) {
      job.Held = job.Packed->Size();
      HeldBytes += job.Held;
    }
    WakeWriterIfDueLocked();
  }
}

CompressedEntry CompressionPool::Take(JobId id) {
  std::unique_ptr<Job> job;
  {
    std::unique_lock<std::mutex> lock(Lock);
    Job& wanted = **FindLocked(id);
    FollowLocked(wanted);
    WriterWaitsFor = &wanted;
    WriterWantsRoom = false;
    WriterWakes.wait(lock, [&wanted] { return wanted.Done; });
    WriterWaitsFor = nullptr;
    // Found again rather than kept: the lock was let go while waiting.
    const auto place = FindLocked(id);
    job = std::move(*place);
    InFlight.erase(place);
    if (job->Turn == JobTurn::InOrder) --InOrderInFlight;
    HeldBytes -= job->Held;
  }
  if (job->Error) {
    Recycle(std::move(job->Packed));
    std::rethrow_exception(job->Error);
  }
  return {job->Read, std::move(job->Packed), std::move(job->Source)};
}

// Spares for one job per worker and the writer's: the buffers of the jobs started ahead
// are let go, with their memory, and so are the early jobs' smaller ones.
void CompressionPool::Recycle(std::unique_ptr<PackedBuffer> buffer) {
  std::lock_guard<std::mutex> guard(Lock);
  if (buffer->MemoryBound() == Settings.MemoryBound &&
      SpareBuffers.size() < static_cast<std::size_t>(Settings.Threads) + 1)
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
