#pragma once
// What every finished archive or volume gets before it is closed or takes the old one's
// place: the authenticity block, then the recovery record (which protects the block too).
// An old archive's blocks of both kinds are dropped by a rewrite, since they describe the
// old bytes.

#include <cstdint>
#include <string>

#include "core/operation/command_data.h"
#include "core/operation/operation.h"

namespace qob {

class Archive;

// The blocks as the running operation has worked them out from its command: the name
// the archive takes once in place (for the authenticity block) and the recovery
// record's size (0: none; -1: automatic; 1 to 8 parity sectors), which adding fixes for
// volumes and a rewrite takes from the old archive's record.
struct FinishingBlocks {
  std::string ArchiveName;
  std::int32_t RecoverySectors = 0;

  static FinishingBlocks FromCommand(const CommandData& cmd) {
    return {cmd.ArchiveName, cmd.RecoverySectors};
  }
};

void AddFinishingBlocks(Operation& op, Archive& archive, const FinishingBlocks& blocks);

}  // namespace qob
