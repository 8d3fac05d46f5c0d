#include "archive/volumes/volume_switcher.h"

#include "archive/format/block_constants.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_room.h"

namespace qob {

VolumeSwitcher::VolumeSwitcher(Operation& op, Archive& archive, VolumeHeaderQueue* queue)
    : Op(op), Volume(archive), Queue(queue), Disk(&VolumeDisk::System()) {}

PendingFileHeader* VolumeSwitcher::CurrentPendingHeader() {
  QueuedFileHeader* entry = Queue != nullptr ? Queue->CurrentEntry() : nullptr;
  return entry != nullptr ? &entry->Running : nullptr;
}

void VolumeSwitcher::ComputeVolumeRoom() {
  std::int64_t startSize = static_cast<std::int64_t>(Volume.SfxSize) +
                           static_cast<std::int64_t>(MARKER_SIZE) + Volume.MainHeader.HeadSize;
  Room = qob::ComputeVolumeRoom(Op.Cmd, startSize, Volume.Name(), UserName);
}

}  // namespace qob
