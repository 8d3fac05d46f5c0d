#pragma once
// Sector repair: rebuilding damaged 512-byte sectors of an archive from its recovery
// record.

#include "core/file/file.h"
#include "core/operation/operation.h"

namespace qob {

class Archive;

enum RecoverSectorsResult : int {
  RECOVERY_RECORD_NOT_FOUND = 0,
  SECTORS_NOT_ALL_RECOVERED = 1,  // the record was used, some sectors stayed damaged
  SECTORS_ALL_GOOD = 2,           // every sector was good or has been rebuilt
};

// Writes a repaired copy of `damaged` (open for reading, never changed) to `output`
// (newly created, empty). Every sector that fails its stored checksum is rebuilt from
// the parity of its group: with the whole group mask, else the mask applied byte by
// byte from the front, else from the back; the first form that matches the checksum is
// written. A sector that cannot be rebuilt is written as read and reported (warning
// with the CRC exit code). The record itself and everything after it are copied as
// they are. Without a record nothing is written. The damaged archive is left at its
// start.
RecoverSectorsResult RecoverSectors(Operation& op, Archive& damaged, File& output);

}  // namespace qob
