#pragma once
// Finding the recovery record of a damaged archive.

#include <cstdint>
#include <optional>

#include "operations/recovery/recovery_layout.h"

namespace qob {

class Archive;

struct FoundRecoveryRecord {
  std::int64_t Position = 0;  // where the block starts: the end of the protected area
  RecoveryRecordHeader Header;
};

// The archive's recovery record, or nothing. An archive whose archive header reads
// well at the start of the file but lacks the recovery flag has none. Otherwise the block right behind the
// archive header is tried first, and then the whole file is searched; of the blocks
// found, the one nearest the end of the file is used (an older record may lie inside
// copied data). A block is taken only when its header checksum matches and its counts
// fit its place in the file (RecordFitsAt), so no count read from a damaged file is
// used unchecked. The archive's position is left anywhere.
std::optional<FoundRecoveryRecord> FindRecoveryRecord(Archive& damaged);

}  // namespace qob
