#pragma once
// How many bytes of packed data a new volume can take: the volume size less what every
// volume carries besides the packed data.

#include <cstdint>
#include <string_view>

namespace qob {

// What the room depends on besides the volume's own contents.
struct VolumeRoomInputs {
  std::int64_t VolumeSize = 0;
  std::int32_t RecoverySectors = 0;  // above 0: each volume gets a record of that many sectors
  bool SignedVolumes = false;        // each volume gets the signed authenticity block
};

// A volume never offers less room than this, however small the volume size.
inline constexpr std::int64_t MIN_VOLUME_ROOM = 512;

// The room of a new volume of inputs.VolumeSize, less:
//   - the recovery record, when RecoverySectors is above 0: its sectors and block header,
//     then the two-byte checksum it keeps of every 512-byte data sector (so two bytes of
//     every 514 that remain, and one sector more for a partial one);
//   - what comes before the first block (startSize): the self-extracting module, the
//     marker and the archive header with the comment embedded in it, since a comment
//     counted as room would make the first volume larger than the volume size;
//   - the signed authenticity block, when authenticity information is added to volumes:
//     it holds the archive's file-name part and the user name.
// At least MIN_VOLUME_ROOM.
std::int64_t ComputeVolumeRoom(const VolumeRoomInputs& inputs, std::int64_t startSize,
                               std::string_view archiveName, std::string_view userName);

}  // namespace qob
