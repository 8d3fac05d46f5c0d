/*
 * Builds the switcher from the operation's command settings and serves CodecIO the running header
 * of the queue's current entry and the room of the volume, computed from the archive's own sizes.
 */
#include "archive/volumes/volume_switcher.h"

#include "archive/format/block_constants.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_room.h"

namespace qob {

VolumeSwitcher::VolumeSwitcher(Operation& op, Archive& archive, VolumeQuestions& questions,
                               VolumeHeaderQueue* queue)
    : VolumeSize(op.Cmd.VolumeSize),
      RecoverySectors(op.Cmd.RecoverySectors),
      Op(op),
      Volume(archive),
      Questions(questions),
      Queue(queue),
      Disk(&VolumeDisk::System()) {}

PendingFileHeader* VolumeSwitcher::CurrentPendingHeader() {
  // When reading there is no queue, and when writing the queue may have no current entry; either
  // way CodecIO gets null.
  QueuedFileHeader* entry = Queue != nullptr ? Queue->CurrentEntry() : nullptr;
  return entry != nullptr ? &entry->Running : nullptr;
}

void VolumeSwitcher::ComputeVolumeRoom() {
  // This is everything ahead of the first block as the archive stands now, so the archive header
  // and its comment must be final before this is called.
  std::int64_t startSize = static_cast<std::int64_t>(Volume.SfxSize) +
                           static_cast<std::int64_t>(MARKER_SIZE) + Volume.MainHeader.HeadSize;
  // The authenticity block counts only when volumes are on and the command adds authenticity.
  const VolumeRoomInputs inputs{VolumeSize, RecoverySectors, Op.Cmd.VolumesOn && Op.Cmd.AddAuthenticity};
  Room = qob::ComputeVolumeRoom(inputs, startSize, Volume.Name(), UserName);
}

}  // namespace qob
