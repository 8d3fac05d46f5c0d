/*
 * Shared steps of the maintenance rewrites. OpenForChange opens and vets the archive under a lock,
 * RewriteFinishing chooses the recovery record the new archive ends with, and
 * ReplaceWithWorkArchive finishes the work archive and swaps it in. The lock taken in
 * OpenForChange stays with the caller until ReplaceWithWorkArchive has run.
 */
#include "operations/maintain/rewrite_steps.h"

#include <cerrno>
#include <utility>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/file/archive_lock.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/finish_hooks.h"
#include "operations/add/work_archive.h"

namespace qob {

int OpenForChange(Operation& op, Archive& archive, ArchiveLock& lock, const std::string& name,
                  unsigned allowance) {
  op.CurrentArchiveName = name;
  const std::string path = ResolvedArchivePath(name);
  lock.Take(op, path);
  if (!archive.Open(path)) {
    // Saved before reporting, since the report calls may change errno.
    const int error = errno;
    op.Report(Text(TXT_CANNOT_OPEN, {name}));
    op.ReportSystemError(error);
    return EXIT_OPEN;
  }
  if (!archive.CheckFormat(false)) {
    // A broken archive header has been reported by the reader.
    if (archive.HeaderChecksumOk) op.ReportForArchive(LoadText(TXT_UNKNOWN_FORMAT));
    return EXIT_FATAL;
  }
  // Checked before the refusals, so a read-only file gives exit code 6 even when it is also
  // locked.
  if (!archive.CheckWritable()) return EXIT_OPEN;
  if (archive.RefusesChange(allowance)) return EXIT_LOCKED;
  return EXIT_SUCCESS_CODE;
}

std::vector<std::string> CommandArchives(const CommandData& command) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < command.ArchiveNames.Count(); ++i) names.push_back(command.ArchiveNames[i]);
  if (names.empty()) names.push_back(command.ArchiveName);
  return names;
}

FinishingBlocks RewriteFinishing(const Operation& op, const Archive& old, const std::vector<OldBlock>& blocks,
                                 std::int32_t recoverySectors) {
  FinishingBlocks finishing{op.Cmd.ArchiveName, recoverySectors};
  // A record block the archive header does not announce is no protection of this
  // archive (it may lie in copied data): it is dropped as before.
  if (recoverySectors != 0 || !old.HasRecoveryRecord) return finishing;
  // A nonzero request, or a header that announces no record, returns above. Example: the old
  // record has 3 parity sectors and 0 is asked, so the new archive gets 3. With several record
  // blocks, the last nonzero one wins.
  for (const OldBlock& block : blocks)
    if (block.Type == BLOCK_RECOVERY && block.ParitySectors > 0)
      finishing.RecoverySectors = block.ParitySectors;
  return finishing;
}

void ReplaceWithWorkArchive(Operation& op, Archive& work, Archive& old, const FinishingBlocks& finishing) {
  AddFinishingBlocks(op, work, finishing);
  old.NewestTime = work.NewestTime;
  // Taken after the finishing blocks, so the new length includes them. Taken before
  // ReplaceOldArchive, while old may still be open; -1 stands for an old length that is not known.
  ProgressCounters::Written written{old.Name(), old.IsOpen() ? old.Length() : -1, work.Length()};
  work.ReplaceOldArchive(old);
  op.Progress().AddWritten(std::move(written));
}

}  // namespace qob
