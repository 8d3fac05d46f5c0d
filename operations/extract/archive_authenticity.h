#pragma once
// Where the authenticity test of an archive that is extracted or tested begins (before
// its first block is read) and ends (when the archive is done). The test itself comes
// with the authenticity block; until then these hooks do nothing, so that its arrival
// changes no caller.

#include "archive/reader/archive.h"
#include "core/operation/operation.h"

namespace qob {

void BeginArchiveAuthenticityTest(Operation& op, Archive& archive);
void EndArchiveAuthenticityTest(Operation& op, Archive& archive);

}  // namespace qob
