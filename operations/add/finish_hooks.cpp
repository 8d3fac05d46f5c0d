#include "operations/add/finish_hooks.h"

#include "operations/authenticity/authenticity_block.h"
#include "operations/recovery/recovery_record.h"

namespace qob {

void AddFinishingBlocks(Operation& op, Archive& archive) {
  AddAuthenticityBlock(op, archive);
  AddRecoveryRecord(op, archive);
}

}  // namespace qob
