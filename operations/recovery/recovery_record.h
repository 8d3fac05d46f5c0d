#pragma once
// The recovery record: a block at the end of an archive (or of each volume) with a
// checksum of every 512-byte sector before it and parity sectors from which damaged
// sectors are rebuilt (operations/recovery/recover_sectors.h).

#include <cstdint>

#include "core/operation/operation.h"

namespace qob {

class Archive;

// With volumes, an automatic record size (-1) is fixed against the volume size before
// the room of the first volume is computed, so that the room keeps space for the record
// each volume will get. Other sizes come back as they are.
std::int32_t RecoverySectorsForVolumes(std::int32_t recoverySectors, std::int64_t volumeSize);

// Appends the record to the complete archive, which is open for writing, when
// recoverySectors asks for one (0: none; -1: automatic; 1 to 8 parity sectors). The
// archive header, found behind the archive's self-extracting module (archive.SfxSize),
// gets the recovery flag first, since the record protects every byte before it.
void AddRecoveryRecord(Operation& op, Archive& archive, std::int32_t recoverySectors);

}  // namespace qob
