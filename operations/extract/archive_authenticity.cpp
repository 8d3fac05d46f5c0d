#include "operations/extract/archive_authenticity.h"

#include "operations/authenticity/authenticity_check.h"

namespace qob {

void BeginArchiveAuthenticityTest(Operation& op, Archive& archive) {
  TestAuthenticityBlock(op, archive, true);
}

void EndArchiveAuthenticityTest(Operation& op, Archive& archive) {
  // A walk that ended on a volume it could not open has nothing left to check.
  if (archive.IsOpen()) TestAuthenticityBlock(op, archive, false);
}

}  // namespace qob
