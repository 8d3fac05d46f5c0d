#include "core/operation/progress_counters.h"

#include <utility>

#include "core/text/numbers.h"

namespace qob {

namespace {
// The counts are plain numbers with no other memory to publish: relaxed is enough.
constexpr auto RELAXED = std::memory_order_relaxed;
}  // namespace

void ProgressCounters::Reset() {
  FileDone.store(0, RELAXED);
  FileTotal.store(0, RELAXED);
  OverallDone.store(0, RELAXED);
  OverallTotal.store(0, RELAXED);
  PackedOutput.store(0, RELAXED);
  OverallFromFiles.store(false, RELAXED);
  FinishedFiles.store(0, RELAXED);
  DoneFiles.store(0, RELAXED);
  DoneBytes.store(0, RELAXED);
  SkippedFiles.store(0, RELAXED);
  FailedFiles.store(0, RELAXED);
  {
    std::lock_guard<std::mutex> lock(NameLock);
    WrittenFiles.clear();
  }
  StartFile(std::string());
}

void ProgressCounters::AddWritten(Written file) {
  std::lock_guard<std::mutex> lock(NameLock);
  WrittenFiles.push_back(std::move(file));
}

std::vector<ProgressCounters::Written> ProgressCounters::ReadWritten() const {
  std::lock_guard<std::mutex> lock(NameLock);
  return WrittenFiles;
}

void ProgressCounters::StartFile(const std::string& name) {
  // Only the operation writes: the file that ends here cannot move on meanwhile.
  if (OverallFromFiles.load(RELAXED)) FinishedFiles.fetch_add(FileDone.load(RELAXED), RELAXED);
  FileDone.store(0, RELAXED);
  FileTotal.store(0, RELAXED);
  {
    std::lock_guard<std::mutex> lock(NameLock);
    Name = name;
  }
  Generation.fetch_add(1, std::memory_order_release);
}

void ProgressCounters::SetFile(std::int64_t done, std::int64_t total) {
  FileDone.store(done, RELAXED);
  FileTotal.store(total, RELAXED);
}

// The worker stores its count before it looks at the flag, and the operation sets the
// flag before it reads the count (both sequentially consistent): one of them sees the
// other, so the bar never stays behind the worker's reading once the file is followed.
// Either may store a count the other has just passed: the bar is then one read behind
// until the worker's next read.
void ProgressCounters::CountWorkerFile(WorkerFile& file, std::int64_t done, std::int64_t total) {
  file.Done.store(done);
  if (file.Followed.load()) SetFile(done, total);
}

void ProgressCounters::FollowWorkerFile(WorkerFile& file, std::int64_t total) {
  file.Followed.store(true);
  SetFile(file.Done.load(), total);
}

void ProgressCounters::SetOverall(std::int64_t done, std::int64_t total) {
  OverallFromFiles.store(false, RELAXED);
  OverallDone.store(done, RELAXED);
  OverallTotal.store(total, RELAXED);
}

void ProgressCounters::AddOverallDone(std::int64_t bytes) {
  OverallFromFiles.store(false, RELAXED);
  OverallDone.fetch_add(bytes, RELAXED);
}

void ProgressCounters::AddOverallTotal(std::int64_t bytes) {
  OverallFromFiles.store(false, RELAXED);
  OverallTotal.fetch_add(bytes, RELAXED);
}

void ProgressCounters::PlanOverall(std::int64_t bytes) {
  OverallFromFiles.store(true, RELAXED);
  OverallTotal.fetch_add(bytes, RELAXED);
}

void ProgressCounters::CountDone(std::int64_t bytes) {
  DoneFiles.fetch_add(1, RELAXED);
  DoneBytes.fetch_add(bytes, RELAXED);
}

void ProgressCounters::CountSkipped() {
  SkippedFiles.fetch_add(1, RELAXED);
}

void ProgressCounters::CountFailed() {
  FailedFiles.fetch_add(1, RELAXED);
}

void ProgressCounters::AddPackedOutput(std::int64_t bytes) {
  PackedOutput.fetch_add(bytes, RELAXED);
}

ProgressCounters::Sample ProgressCounters::Read() const {
  const std::int64_t fileDone = FileDone.load(RELAXED);
  const std::int64_t overallDone =
      OverallFromFiles.load(RELAXED) ? FinishedFiles.load(RELAXED) + fileDone : OverallDone.load(RELAXED);
  return {fileDone, FileTotal.load(RELAXED), overallDone, OverallTotal.load(RELAXED),
          PackedOutput.load(RELAXED)};
}

ProgressCounters::Tally ProgressCounters::ReadTally() const {
  return {DoneFiles.load(RELAXED), DoneBytes.load(RELAXED), SkippedFiles.load(RELAXED),
          FailedFiles.load(RELAXED)};
}

std::string ProgressCounters::CurrentName() const {
  std::lock_guard<std::mutex> lock(NameLock);
  return Name;
}

bool HasProgress(const ProgressCounters::Sample& sample) {
  return sample.FileTotal > 0 || sample.OverallTotal > 0;
}

int ShownPercent(const ProgressCounters::Sample& sample) {
  if (sample.OverallTotal > 0) return Percent(sample.OverallDone, sample.OverallTotal);
  return Percent(sample.FileDone, sample.FileTotal);
}

}  // namespace qob
