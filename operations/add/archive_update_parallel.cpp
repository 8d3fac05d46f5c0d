// The add operation's writing with worker threads: the non-solid files of the work list
// are compressed side by side, and everything is written in the list's order.
//
// The writer walks the list ahead of what it writes: each file to compress is opened
// there, in order, and started as a job while the pool has room; the few large files
// that would otherwise hold the add up are opened and started before all others
// (ItemsToStartEarly). Every item (a job, a copied entry, a folder, a file that would
// not open) is then written when its turn comes, exactly as the single-threaded loop
// writes it, with the file's line shown at that moment; so the archive, the messages and
// their order are those of one thread.

#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <map>
#include <optional>

#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/archive_update.h"
#include "operations/add/early_jobs.h"

namespace qob {

namespace {

// An item whose turn to be written has not come yet.
struct PlannedItem {
  AddFileItem* Item = nullptr;
  // A file handed to the pool: the header its job packs for, and the job.
  std::optional<FileHeaderRecord> Header;
  JobId Job = 0;
  // A file to compress that did not open: its errno, reported when its turn comes.
  int OpenError = 0;
  // The file's line is shown: the writer waits for its job.
  bool Shown = false;
};

}  // namespace

// A solid stream is one compressor's work by nature: each file continues the one before.
// Stored files have nothing to compress.
bool ArchiveUpdate::CompressesInParallel() const {
  return Pipeline.Threads > 1 && !SolidStream && Method != 0;
}

bool ArchiveUpdate::StartsJob(const AddFileItem& item) const {
  return (item.State == ITEM_NEW || item.State == ITEM_REPLACE) && !IsDataless(item.Attributes);
}

// The key is set up on the workers, which may not report; a password the cipher refuses
// is reported here first, as the single-threaded compressor reports it.
void ArchiveUpdate::CheckPasswordForWorkers() {
  if (Cmd.Password.size() <= MAX_PASSWORD_LENGTH) return;
  Op.Report(LoadText(TXT_PASSWORD_TOO_LONG));
  Op.StopOperation(EXIT_USER_ERROR);
}

void ArchiveUpdate::ProcessItemsInParallel() {
  std::vector<std::int64_t> jobSizes(List.Items.size(), -1);
  for (std::size_t i = 0; i < List.Items.size(); ++i)
    if (StartsJob(List.Items[i])) jobSizes[i] = List.Items[i].Size;
  const std::vector<std::size_t> early =
      ItemsToStartEarly(jobSizes, Pipeline.Threads,
                        {.Beside = CompressionPool::JobsInFlightCap(Pipeline.Threads),
                         .Least = Pipeline.EarlyJobLeast,
                         .Most = CompressionPool::MAX_EARLY_JOBS,
                         .Budget = Pipeline.EarlyJobBudget});

  // Declared before the pool: the pool, destroyed first, joins its workers before the
  // plan they were started from goes.
  std::deque<PlannedItem> planned;
  std::map<std::size_t, PlannedItem> plannedEarly;  // by list index
  const AudioOption audio = AudioOptionOf(Cmd.Multimedia);
  CompressionPool pool(Op, {.Threads = Pipeline.Threads,
                            .MakePacker =
                                [this, audio](const std::atomic<bool>* abandoned) {
                                  auto compressor = std::make_unique<EntryCompressor>(Op, Dictionary, audio);
                                  compressor->MoveOffOperationThread(abandoned);
                                  return compressor;
                                },
                            .MemoryBound = Pipeline.MemoryBound,
                            .SpillFolder = SpillFolder(),
                            .EarlyJobs = early.size()});
  // Opens the item's file and starts its job; a file that does not open keeps its errno
  // for its turn.
  const auto plan = [&](AddFileItem& item, JobTurn turn) {
    PlannedItem planning;
    planning.Item = &item;
    if (!StartsJob(item)) return planning;
    auto source = std::make_unique<File>(Op);
    if (OpenSource(item, *source)) {
      CheckPasswordForWorkers();
      planning.Header = NewEntryHeader(item, ArchiveNames[item.InsertionIndex], EntryOptions());
      planning.Job = pool.Start(*planning.Header, std::move(source), item.Size, Method - 1, turn);
    } else {
      planning.OpenError = errno;
    }
    return planning;
  };
  for (const std::size_t index : early) plannedEarly.emplace(index, plan(List.Items[index], JobTurn::Early));

  std::size_t next = 0;
  while (next < List.Items.size() || !planned.empty()) {
    // Ahead: items are planned until a job finds the pool full.
    if (next < List.Items.size()) {
      const auto startedEarly = plannedEarly.find(next);
      if (startedEarly != plannedEarly.end()) {
        planned.push_back(std::move(startedEarly->second));
        plannedEarly.erase(startedEarly);
        ++next;
        continue;
      }
      if (!StartsJob(List.Items[next]) || pool.HasRoom()) {
        planned.push_back(plan(List.Items[next++], JobTurn::InOrder));
        continue;
      }
    }
    // Behind: the oldest item is written. A job's line is shown as its turn comes; while
    // its job runs, the workers that run out of jobs are given the next files.
    PlannedItem& oldest = planned.front();
    if (oldest.Header) {
      if (!oldest.Shown) {
        Op.CheckUserBreak();
        ShowFileAction(Op, List.NameOf(*oldest.Item), oldest.Item->State == ITEM_REPLACE, false, false);
        oldest.Shown = true;
      }
      if (next < List.Items.size() && !pool.WaitForJobOrRoom(oldest.Job)) continue;
    } else {
      Op.CheckUserBreak();
    }
    const PlannedItem written = std::move(oldest);
    planned.pop_front();
    if (written.Header) {
      WriteCompressed(*written.Item, *written.Header, pool, written.Job);
    } else if (StartsJob(*written.Item)) {
      LeaveOutUnopened(*written.Item, written.OpenError);
    } else {
      ProcessItem(*written.Item);
    }
  }
}

// A job whose line is shown, written once it is done.
void ArchiveUpdate::WriteCompressed(AddFileItem& item, const FileHeaderRecord& header,
                                    CompressionPool& pool, JobId job) {
  const std::string& archiveName = ArchiveNames[item.InsertionIndex];
  CompressedEntry entry = TakeCompressed(pool, job);
  Op.Progress().SetFile(entry.Read.UnpSize, item.Size);
  NoteAdded(item, WriteBuffered(item, archiveName, header, *entry.Source, entry.Read, *entry.Packed));
  pool.Recycle(std::move(entry.Packed));
}

// What a worker threw becomes the operation's stop here, on its thread, as it would have
// been had this thread compressed the file.
CompressedEntry ArchiveUpdate::TakeCompressed(CompressionPool& pool, JobId job) {
  try {
    return pool.Take(job);
  } catch (...) {
    StopForJobFailure(Op, std::current_exception());
  }
}

}  // namespace qob
