#pragma once
// What CodecIO asks of the archive operation that owns it: the volume switches in the
// middle of an entry's packed data, the room of the output volume, the solid flag of the
// file being repacked and the header of the file whose data is being written. The volume
// logic and the add operation implement it; a CodecIO without an owner works on one file
// and never switches volumes.

#include <cstdint>

namespace qob {

class CodecIO;

// The queued file header whose packed data is being written: CodecIO keeps its checksum
// and size up to date while the source is read, so that the header can be written once
// the data is complete (or rewritten when the data is split over volumes).
struct PendingFileHeader {
  std::uint32_t FileCRC = 0;
  std::int64_t UnpSize = 0;
};

class CodecOwner {
 public:
  // Reading: the entry's packed data ends in this volume and continues in the next.
  // Opens the next volume and gives io its new source and packed size. False when the
  // volume cannot be found; io then reports the end of its input.
  virtual bool ContinueInNextVolume(CodecIO& io) = 0;

  // Writing: the room of the current volume is used up. Closes this volume, starts the
  // next one, gives io its new destination and sets the room of the new volume.
  virtual void StartNextVolume(CodecIO& io) = 0;

  // Bytes of packed data the current output volume can still take.
  virtual std::int64_t VolumeRoom() const = 0;
  // Lowers the room after a write that fitted.
  virtual void UseVolumeRoom(std::int64_t bytes) = 0;

  // Whether the file whose old packed data is being decoded for repacking continues the
  // solid stream of the file before it.
  virtual bool RepackSolid() const = 0;

  // The header whose data is being written; null when no header is queued.
  virtual PendingFileHeader* CurrentPendingHeader() = 0;

 protected:
  ~CodecOwner() = default;
};

}  // namespace qob
