#pragma once
// Adding to and updating QOB archives: the commands "A" (add) and "M" (add, then delete
// the files that were stored), with the update, freshen and synchronize options, solid
// archives, volumes, encryption and self-extracting archives.
//
// An existing archive is never written in place: the new archive is built in a work
// file beside it (or in Cmd.TempFolder) and takes the old one's name with one rename
// once it is complete. Whatever stops the operation before that (a failure, a user
// break) leaves the old archive exactly as it was and removes the work file.

#include <cstddef>
#include <string>

#include "core/operation/operation.h"

namespace qob {

// How the packed bytes of a non-solid entry reach the archive: streamed live by the
// operation's one compressor, or compressed first into a buffer of their own (memory up
// to MemoryBound, the rest in a temporary file) and then written in the work list's
// order by the archive's writer. With more than one thread, worker threads compress
// into buffers side by side (BufferEntries is then implied). Every way gives the same
// archive, byte for byte. Solid archives always stream on the operation's thread: each
// file continues the stream of the one before it.
struct AddPipeline {
  static constexpr std::size_t DEFAULT_MEMORY_BOUND = std::size_t{4} << 20;
  // Smaller files never start ahead of the list's order (ItemsToStartEarly): the workers
  // are not held up by them. The files started early hold at most the budget's bytes
  // together: their packed bytes wait for their turn on the disk.
  static constexpr std::int64_t DEFAULT_EARLY_JOB_LEAST = std::int64_t{1} << 20;
  static constexpr std::int64_t DEFAULT_EARLY_JOB_BUDGET = std::int64_t{256} << 20;

  // The command's: -mt, buffers of the default bound.
  static AddPipeline ForCommand(const CommandData& cmd) {
    AddPipeline pipeline;
    pipeline.Threads = cmd.Threads;
    return pipeline;
  }

  int Threads = 1;
  bool BufferEntries = false;
  std::size_t MemoryBound = DEFAULT_MEMORY_BOUND;
  std::int64_t EarlyJobLeast = DEFAULT_EARLY_JOB_LEAST;
  std::int64_t EarlyJobBudget = DEFAULT_EARLY_JOB_BUDGET;
  // Where a buffer spills; empty: the folder of the work archive (then the system temp
  // folder if that one refuses).
  std::string SpillFolder;
};

// Runs the add command that op.Cmd describes (with AddPipeline::ForCommand):
// Cmd.ArchiveName is the archive to create or update, Cmd.FileMasks the files to add
// (disk paths, "/" separators). Failures the operation survives (a file that cannot be
// opened, nothing to add) are reported and raise op.ExitCode; the others stop it with
// OperationStopped, which the caller (the command adapter or the console) catches.
void UpdateArchive(Operation& op);
// The same with non-solid entries taking the given pipeline.
void UpdateArchiveWith(Operation& op, const AddPipeline& pipeline);

}  // namespace qob
