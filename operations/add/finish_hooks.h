#pragma once
// What the finishing step of an archive change adds to the new archive before it takes
// the old one's place: the authenticity block and the recovery record. Both are made by
// their own modules, which are not part of the program yet; until then these hooks mark
// where they run and add nothing, and the archive keeps neither block (an old archive's
// blocks of both kinds are dropped by the rewrite, since they describe the old bytes).

#include "core/operation/operation.h"

namespace qob {

class Archive;

// With volumes, the recovery record's size is fixed against the volume size before the
// room of the first volume is computed.
void FixRecoveryRecordSizeForVolumes(Operation& op);

// The authenticity block, when Cmd.AddAuthenticity asks for it.
void AddAuthenticityBlock(Operation& op, Archive& archive);

// The recovery record, when Cmd.RecoverySectors asks for one.
void AddRecoveryRecord(Operation& op, Archive& archive);

}  // namespace qob
