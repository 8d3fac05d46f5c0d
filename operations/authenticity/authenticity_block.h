#pragma once
// The authenticity block: who made an archive and when, signed so that any change made
// after signing is found when the archive is extracted, tested or shown.

#include "core/operation/operation.h"

namespace qob {

class Archive;

// Writes the signed block at the end of the complete archive, when Cmd.AddAuthenticity
// asks for it and the creator's identity is present.
void AddAuthenticityBlock(Operation& op, Archive& archive);

}  // namespace qob
