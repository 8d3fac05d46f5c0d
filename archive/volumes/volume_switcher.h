#pragma once
// Switching volumes in the middle of an entry's packed data, for CodecIO.
//
// Writing: when the packed data of the file being added has filled the room of the
// current volume, the volume gets the header of the part written so far (flag 0x02, and
// 0x01 too for a middle part, with the CRC-32 of this part's packed bytes), is closed, and
// the next volume is created with a place kept for the header of the part that follows.
// Reading: when an entry's packed data ends in this volume and continues in the next,
// the finished part's checksum is compared, the next volume is opened and CodecIO reads
// on from the continuation header's packed data.
//
// One VolumeSwitcher serves one operation: extraction gives it the archive it reads;
// adding gives it the archive it writes and its queue of pending file headers, and keeps
// in it what lives as long as the operation (the room of the volume, the "Create All"
// answer, the solid-continuation flag). Either plugs it into CodecIO as the owner.

#include <cstdint>
#include <optional>
#include <string>

#include "archive/format/comment_block.h"
#include "archive/volumes/volume_disk.h"
#include "archive/volumes/volume_questions.h"
#include "codec/io/codec_owner.h"
#include "core/file/raw_descriptor.h"
#include "core/operation/file_header_record.h"

namespace qob {

class Archive;
class CodecIO;
class Operation;

// A file header of the add operation whose packed data is being written: its header
// goes to HeaderPosition of the current volume once the data before the next header is
// complete. CodecIO keeps Running up to date while the source is read.
// Header.HeadSize is the size of the space kept: the header written there must fill it
// exactly, or the packed data behind it would be overwritten or out of reach.
struct QueuedFileHeader {
  FileHeaderRecord Header;              // with the working name it is written under
  std::optional<CommentBlock> Comment;  // the file comment embedded in the header
  std::int64_t HeaderPosition = 0;      // where the space for the header was kept
  PendingFileHeader Running;            // running checksum and unpacked size of the source
};

// The add operation's queue of pending file headers, as the volume switch sees it.
class VolumeHeaderQueue {
 public:
  // The entry whose packed data is being written; null when there is none.
  virtual QueuedFileHeader* CurrentEntry() = 0;

 protected:
  ~VolumeHeaderQueue() = default;
};

// Free space below which a removable target counts as full.
inline constexpr std::int64_t MIN_FREE_FOR_VOLUME = 1000;

class VolumeSwitcher : public CodecOwner {
 public:
  // archive: the volume being read or written; it is reused for every volume of the set.
  // questions: who answers what the switch asks the user; it must outlive this object.
  // queue: the add operation's pending headers (writing only).
  VolumeSwitcher(Operation& op, Archive& archive, VolumeQuestions& questions,
                 VolumeHeaderQueue* queue = nullptr);
  virtual ~VolumeSwitcher() = default;
  VolumeSwitcher(const VolumeSwitcher&) = delete;
  VolumeSwitcher& operator=(const VolumeSwitcher&) = delete;

  // Reading: the entry continued is the archive's FileHeader (the part read last).
  // Closes the finished volume, reports a part whose packed data does not match its
  // checksum when CheckPartChecksums asks ("Packed data CRC failed in %s. Volume is
  // broken"; reading goes on), opens the next volume (asking for its disk on a removable
  // drive), reads the continuation's header into the archive's FileHeader and sets io to
  // read its packed data, with its facts. False, after "The required volume is absent",
  // when the next volume is not there on a fixed drive, and when it holds no file header.
  // A next volume that is not an archive stops the operation (2).
  bool ContinueInNextVolume(CodecIO& io) override;

  // Writing: finishes the full volume and starts the next one (see the top of this
  // file). On a removable drive it asks before each new volume (No stops the operation
  // with 255), erases the disk when the command asks, and waits for a disk with room.
  // A volume that cannot be created is asked about again (Retry) or stops the operation
  // (2). Needs the queue's current entry.
  // A volume written under a work name (Archive::FinalName) takes that name when it is
  // finished and closed, and the next one is made under a locked work name in its own
  // folder ("__qob_XXXXXX", swept like any work file when a kill leaves it) with the
  // next volume name as its final name; the first volume of an update keeps its work
  // name for the operation to put in the old archive's place.
  void StartNextVolume(CodecIO& io) override;

  std::int64_t VolumeRoom() const override { return Room; }
  void UseVolumeRoom(std::int64_t bytes) override { Room -= bytes; }
  bool RepackSolid() const override { return SolidContinuation; }
  PendingFileHeader* CurrentPendingHeader() override;

  // Sets Room for the archive's current volume from VolumeSize: the archive's
  // self-extracting module, marker and archive header as they stand, the recovery record
  // of RecoverySectors, its name and UserName count against it.
  void ComputeVolumeRoom();

  // The disk services; VolumeDisk::System() unless a test gives its own. The disk must
  // outlive this object.
  void SetDisk(const VolumeDisk& disk) { Disk = &disk; }

  // Bytes of packed data the current output volume can still take.
  std::int64_t Room = 0;
  // The user answered the create-volume prompt with "Create All".
  bool CreateAll = false;
  // The file whose data is being decoded for repacking continues the solid stream.
  bool SolidContinuation = false;
  // The user name of the authenticity block added to every volume.
  std::string UserName;
  // Writing: the size of each volume, the command's until the operation says otherwise
  // (-v0 takes each disk's free space as the volume is started), and the size of the
  // recovery record each volume gets (0: none).
  std::int64_t VolumeSize = 0;
  std::int32_t RecoverySectors = 0;
  // Reading: extraction and test compare the checksum of each finished part; other
  // readers pass parts on as they are.
  bool CheckPartChecksums = false;
  // Reading: each volume's title says "Testing" rather than "Extracting from".
  bool Testing = false;

 protected:
  // The authenticity test of each volume read. Nothing is tested yet: these hooks mark
  // where the test ends for a finished volume and begins for the next one.
  virtual void EndVolumeAuthenticityTest(Archive& volume) {}
  virtual void BeginVolumeAuthenticityTest(Archive& volume) {}
  // Writing: what a full volume gets after its last part header and before it is closed
  // (the add operation adds the authenticity block and the recovery record here).
  virtual void FinishVolume(Archive& volume) {}

 private:
  void FinishPart(CodecIO& io, QueuedFileHeader& entry);
  void RewriteFileHeader(QueuedFileHeader& entry);
  void PrepareNextVolumeHeader();
  void AskForNewVolume(const std::string& name);
  void WaitForRoom(const std::string& name);
  void CreateVolumeFile(std::string& name);
  void CreateVolumeWorkFile(std::string& name);
  void CheckFinishedPart(const CodecIO& io);

  Operation& Op;
  Archive& Volume;
  VolumeQuestions& Questions;
  VolumeHeaderQueue* Queue;
  const VolumeDisk* Disk;
  // A second descriptor of the update's first volume while it waits, closed, under its
  // work name: it keeps the file's lock (an flock belongs to the open file description),
  // so that no sweep takes it for a killed run's leftover.
  OwnedDescriptor KeptWorkLock{-1};
};

}  // namespace qob
