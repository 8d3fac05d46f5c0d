#include "operations/extract/archive_authenticity.h"

namespace qob {

void BeginArchiveAuthenticityTest(Operation&, Archive&) {}

void EndArchiveAuthenticityTest(Operation&, Archive&) {}

}  // namespace qob
