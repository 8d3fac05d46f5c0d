#include "operations/recovery/recovery_record.h"

namespace qob {

void FixRecoveryRecordSizeForVolumes(Operation&) {}

void AddRecoveryRecord(Operation&, Archive&) {}

}  // namespace qob
