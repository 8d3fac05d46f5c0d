#include "core/operation/progress_counters.h"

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
  StartFile(std::string());
}

void ProgressCounters::StartFile(const std::string& name) {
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

void ProgressCounters::SetOverall(std::int64_t done, std::int64_t total) {
  OverallDone.store(done, RELAXED);
  OverallTotal.store(total, RELAXED);
}

void ProgressCounters::AddPackedOutput(std::int64_t bytes) {
  PackedOutput.fetch_add(bytes, RELAXED);
}

ProgressCounters::Sample ProgressCounters::Read() const {
  return {FileDone.load(RELAXED), FileTotal.load(RELAXED), OverallDone.load(RELAXED),
          OverallTotal.load(RELAXED), PackedOutput.load(RELAXED)};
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
