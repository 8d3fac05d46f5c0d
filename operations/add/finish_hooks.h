#pragma once
// What every finished archive or volume gets before it is closed or takes the old one's
// place: the authenticity block, then the recovery record (which protects the block too).
// An old archive's blocks of both kinds are dropped by a rewrite, since they describe the
// old bytes.

#include "core/operation/operation.h"

namespace qob {

class Archive;

void AddFinishingBlocks(Operation& op, Archive& archive);

}  // namespace qob
