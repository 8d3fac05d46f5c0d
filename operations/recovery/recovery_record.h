#pragma once
// The recovery record: a block at the end of an archive (or of each volume) with a
// checksum of every 512-byte sector before it and parity sectors from which damaged
// sectors are rebuilt.

#include "core/operation/operation.h"

namespace qob {

class Archive;

// With volumes, the record's size is fixed against the volume size before the room of
// the first volume is computed.
void FixRecoveryRecordSizeForVolumes(Operation& op);

// Appends the record to the complete archive, when Cmd.RecoverySectors asks for one.
void AddRecoveryRecord(Operation& op, Archive& archive);

}  // namespace qob
