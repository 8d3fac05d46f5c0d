#include "operations/add/finish_hooks.h"

namespace qob {

void FixRecoveryRecordSizeForVolumes(Operation&) {}

void AddAuthenticityBlock(Operation&, Archive&) {}

void AddRecoveryRecord(Operation&, Archive&) {}

}  // namespace qob
