#include "operations/add/rewrite_codec.h"

#include <sys/stat.h>

#include "archive/reader/archive.h"
#include "operations/add/finish_hooks.h"

namespace qob {

AddCodecOwner::AddCodecOwner(Operation& op, Archive& target, VolumeQuestions& questions,
                             AddHeaderQueue& queue, const FinishingBlocks& finishing)
    : VolumeSwitcher(op, target, questions, &queue),
      Op(op),
      Target(target),
      Queue(queue),
      Finishing(finishing) {}

void AddCodecOwner::NoteFinished() {
  // A finished volume takes its final name before anything can stop the operation again;
  // the first volume of an update keeps its work name until the whole set is complete.
  FinishedVolume volume{Target.ReplacesOldArchive ? Target.Name() : Target.SetName()};
  struct stat st;
  if (fstat(Target.Descriptor(), &st) != 0) return;
  volume.Device = st.st_dev;
  volume.Inode = st.st_ino;
  FinishedVolumes.push_back(std::move(volume));
}

void AddCodecOwner::StartNextVolume(CodecIO& io) {
  // Noted before the switch closes it: a stop after the close must still find it.
  NoteFinished();
  VolumeSwitcher::StartNextVolume(io);
}

void AddCodecOwner::FinishVolume(Archive& volume) {
  AddFinishingBlocks(Op, volume, Finishing);
}

RewriteCodec::RewriteCodec(Operation& op, Archive& target, std::uint32_t dictionary,
                           const FinishingBlocks& finishing)
    : Op(op),
      Target(target),
      Dictionary(dictionary),
      Queue(op, target),
      Questions(op),
      Owner(op, target, Questions, Queue, finishing),
      Io(op, &Owner),
      Decoder(&Io) {
  Queue.Attach(Io, &Owner);
  // Packed output always goes to the archive being written (to each volume in turn).
  Io.SetFiles(nullptr, &target);
}

Pack& RewriteCodec::Packer() {
  if (!OwnPacker) {
    OwnPacker = std::make_unique<Pack>(Dictionary, Io);
    OwnPacker->SetHeaderQueue(&Queue);
    OwnPacker->SetAudioOption(Audio);
  }
  return *OwnPacker;
}

void RewriteCodec::SetAudioOption(AudioOption audio) {
  Audio = audio;
  if (OwnPacker) OwnPacker->SetAudioOption(audio);
}

PendingEntry& RewriteCodec::QueueHeader(const FileHeaderRecord& header, std::optional<CommentBlock> comment,
                                        EntryOrigin origin, std::string diskName) {
  // Only the writer's compressor leaves headers in the queue for a block it has not coded.
  if (Queue.Full() && OwnPacker) OwnPacker->EncodePendingBlock();
  return Queue.Push(header, std::move(comment), origin, std::move(diskName));
}

void RewriteCodec::BeginFinalEntry(const FileHeaderRecord& header, std::string diskName) {
  // Whatever the live compressor holds belongs before this entry.
  Flush();
  PendingEntry& entry = QueueHeader(header, std::nullopt, EntryOrigin::DiskFile, std::move(diskName));
  entry.PackedFinal = true;
  Queue.StartFile();
}

void RewriteCodec::EndFinalEntry(const PendingFileHeader& read) {
  Queue.EndSource(read);
  Queue.FinishFile();
  Queue.BlockEncoded();
}

void RewriteCodec::WriteBufferedEntry(const FileHeaderRecord& header, std::string diskName,
                                      const PendingFileHeader& read, const PackedBuffer& packed) {
  BeginFinalEntry(header, std::move(diskName));
  try {
    packed.ReplayInto(Io);
  } catch (const SpillFailed& failure) {
    StopForSpillFailure(Op, failure);
  }
  EndFinalEntry(read);
}

}  // namespace qob
