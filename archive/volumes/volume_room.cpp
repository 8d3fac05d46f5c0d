/*
 * Works out how much packed data a new volume can hold. It subtracts the recovery record and its
 * per-sector checksums, then everything before the first block, then the authenticity block, and
 * never returns less than MIN_VOLUME_ROOM.
 */
#include "archive/volumes/volume_room.h"

#include <algorithm>

#include "archive/format/block_constants.h"
#include "archive/volumes/volume_name.h"

namespace qob {

std::int64_t ComputeVolumeRoom(const VolumeRoomInputs& inputs, std::int64_t startSize,
                               std::string_view archiveName, std::string_view userName) {
  std::int64_t room = inputs.VolumeSize;
  if (inputs.RecoverySectors > 0) {
    room -= static_cast<std::int64_t>(inputs.RecoverySectors) * RECOVERY_SECTOR_SIZE + RECOVERY_HEADER_SIZE;
    // For example, 10280 bytes left after the record gives 10280 / 514 = 20 full sectors, plus 1
    // for a partial sector, so 2 * 21 = 42 bytes come off.
    room -= 2 * (room / 514 + 1);
  }
  room -= startSize;
  if (inputs.SignedVolumes) {
    room -= static_cast<std::int64_t>(FileNamePart(archiveName).size() + userName.size() + AUTH_HEADER_SIZE +
                                      AUTH_SIGNATURE_SIZE);
  }
  return std::max(room, MIN_VOLUME_ROOM);
}

}  // namespace qob
