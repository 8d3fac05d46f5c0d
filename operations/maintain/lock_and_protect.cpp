// Locking and protecting: the archive copied block for block into a work archive whose
// header gets the locked flag, or whose end gets a recovery record.

#include <sys/stat.h>

#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "core/file/archive_lock.h"
#include "operations/add/work_archive.h"
#include "operations/maintain/maintain.h"
#include "operations/maintain/old_blocks.h"
#include "operations/maintain/rewrite_steps.h"

namespace qob {

namespace {

// Copies one archive or volume as it is, with the locked flag when asked. Returns
// whether it is a volume, so that the caller goes on with the next one.
bool CopyWhole(Operation& op, const std::string& name, bool lock, std::int32_t recoverySectors) {
  ArchiveLock held;
  Archive old(op);
  const int refused = OpenForChange(op, old, held, name, ALLOW_ANY_VOLUME);
  if (refused != EXIT_SUCCESS_CODE) op.StopOperation(refused);
  const std::vector<OldBlock> blocks = ListOldBlocks(op, old);
  const FinishingBlocks finishing = RewriteFinishing(op, old, blocks, recoverySectors);
  Archive work(op);
  CreateWorkArchive(op, work, old.Name(), false);
  work.Locked = lock;
  work.CopyHead(&old);
  ForEachKeptBlock(
      blocks, [](const OldBlock&) { return true; },
      [&](const OldBlock& block) { CopyBlockAsItIs(op, old, work, block); });
  ReplaceWithWorkArchive(op, work, old, finishing);
  return old.Volume;
}

bool Exists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0;
}

// Each volume of a set is an archive of its own: each gets the lock or the recovery
// record, from the volume named on to the last one there is.
void CopyEveryVolume(Operation& op, bool lock, std::int32_t recoverySectors) {
  std::string name = op.Cmd.ArchiveName;
  while (CopyWhole(op, name, lock, recoverySectors)) {
    name = AdvanceVolumeName(name);
    if (!Exists(name)) break;
  }
}

}  // namespace

void ApplyLock(Operation& op) {
  CopyEveryVolume(op, true, op.Cmd.RecoverySectors);
}

void ApplyProtection(Operation& op) {
  // Protecting with no size given takes the automatic one.
  CopyEveryVolume(op, false, op.Cmd.RecoverySectors == 0 ? -1 : op.Cmd.RecoverySectors);
}

}  // namespace qob
