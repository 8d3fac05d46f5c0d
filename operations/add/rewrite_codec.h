#pragma once
// The codec of an archive rewrite, wired together: the queue of pending file headers,
// the owner that switches volumes, the data path, the compressor and the decoder. Adding
// uses all of it; deleting from a solid archive uses it to repack the entries it keeps.
//
// It is the ordered writer of the new archive: the one owner of the archive side (header
// room and patching, volume switches with their continuation headers, the finishing
// blocks of each full volume), on the operation's thread. A solid stream or a repack
// reaches it from its own compressor (Packer through Io, the header queue following the
// coded output); a non-solid entry from an EntryCompressor of its own, streamed live or
// from a PackedBuffer. Either way the same bytes go to the same places.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/format/comment_block.h"
#include "archive/volumes/volume_switcher.h"
#include "codec/io/codec_io.h"
#include "codec/io/packed_buffer.h"
#include "codec/pack/pack.h"
#include "codec/unpack/unpack.h"
#include "core/operation/operation.h"
#include "operations/add/add_header_queue.h"
#include "operations/add/finish_hooks.h"
#include "operations/volume_prompts/volume_prompts.h"

namespace qob {

class Archive;

// A volume the operation has finished and closed, as it was on the disk: a stop later
// in the operation removes it only if the name still refers to that same file.
struct FinishedVolume {
  std::string Name;
  dev_t Device = 0;
  ino_t Inode = 0;
};

// The owner of the rewrite's CodecIO: the volume switch of the archive being written,
// which also tells CodecIO where the running checksum of the source being read goes (the
// entry queued last, which in a solid group is not the one whose data is being written).
class AddCodecOwner final : public VolumeSwitcher {
 public:
  // finishing: what each full volume gets; it must outlive this object.
  AddCodecOwner(Operation& op, Archive& target, VolumeQuestions& questions, AddHeaderQueue& queue,
                const FinishingBlocks& finishing);

  PendingFileHeader* CurrentPendingHeader() override { return Queue.ReadingEntry(); }
  // Notes the volume that is about to be finished, then switches.
  void StartNextVolume(CodecIO& io) override;
  // A full volume gets the authenticity block and the recovery record the command asks
  // for, as the last one does.
  void FinishVolume(Archive& volume) override;

  // Notes the volume being written as finished: the switch does so for each full volume,
  // the operation for the last one.
  void NoteFinished();
  const std::vector<FinishedVolume>& Finished() const { return FinishedVolumes; }

 private:
  Operation& Op;
  Archive& Target;
  AddHeaderQueue& Queue;
  const FinishingBlocks& Finishing;
  std::vector<FinishedVolume> FinishedVolumes;
};

class RewriteCodec {
 public:
  // target: the archive being written; dictionary: one the compressor takes
  // (UsableDictionary); finishing: what each full volume gets, which must outlive this
  // object.
  RewriteCodec(Operation& op, Archive& target, std::uint32_t dictionary, const FinishingBlocks& finishing);
  RewriteCodec(const RewriteCodec&) = delete;
  RewriteCodec& operator=(const RewriteCodec&) = delete;

  // Queues a header; when the queue is full the compressor first codes its pending
  // block, which writes the headers waiting for it.
  PendingEntry& QueueHeader(const FileHeaderRecord& header, std::optional<CommentBlock> comment,
                            EntryOrigin origin, std::string diskName = {});

  // An entry whose final packed bytes come from an EntryCompressor, which wrote them
  // live into Io (the archive side) between BeginFinalEntry and EndFinalEntry, or into a
  // buffer that WriteBufferedEntry replays. The header gets what the compressor read
  // (size and checksum); the bytes are split over volumes as any packed data is.
  void BeginFinalEntry(const FileHeaderRecord& header, std::string diskName);
  void EndFinalEntry(const PendingFileHeader& read);
  // A failing temporary file stops the operation.
  void WriteBufferedEntry(const FileHeaderRecord& header, std::string diskName, const PendingFileHeader& read,
                          const PackedBuffer& packed);

  // The writer's own compressor, for solid streams and repacks. It is made at its first
  // use: a non-solid add packs its entries with EntryCompressors, and the window and
  // tables of a compressor nobody uses are megabytes of the add's peak memory.
  Pack& Packer();
  // For the compressor, when it is made.
  void SetAudioOption(AudioOption audio);

  // Codes what waits in the compressor and writes it out: before anything else goes into
  // the archive, at the end of a solid group, and at the end.
  void Flush() {
    if (OwnPacker) OwnPacker->Flush();
  }

  // Ends the solid group: the next file starts a new stream.
  void EndSolidGroup() {
    Flush();
    Continuation = false;
  }

  Operation& Op;
  Archive& Target;
  const std::uint32_t Dictionary;
  AddHeaderQueue Queue;
  VolumePrompts Questions;
  AddCodecOwner Owner;
  CodecIO Io;
  // Decodes an old solid stream (SolidDecoding, which gives it a window).
  Unpack Decoder;
  // The next file continues the compressor's solid stream.
  bool Continuation = false;

 private:
  std::unique_ptr<Pack> OwnPacker;
  AudioOption Audio = AudioOption::Off;
};

}  // namespace qob
