/*
 * Adds the authenticity block, then the recovery record; the block learns whether a record follows
 * (any nonzero sector count).
 */
#include "operations/add/finish_hooks.h"

#include "operations/authenticity/authenticity_block.h"
#include "operations/recovery/recovery_record.h"

namespace qob {

void AddFinishingBlocks(Operation& op, Archive& archive, const FinishingBlocks& blocks) {
  AddAuthenticityBlock(op, archive, {blocks.ArchiveName, blocks.RecoverySectors != 0});
  AddRecoveryRecord(op, archive, blocks.RecoverySectors);
}

}  // namespace qob
