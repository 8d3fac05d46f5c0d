/*
 * Copies the old archive's blocks into a rewrite's target. Each copy first flushes the codec,
 * seeks to the block's recorded position and reads it again, stopping with a fatal read error when
 * the block is not found there. Without volumes, an entry's header and data go over byte for byte,
 * its dictionary bits raised when asked; with volumes, the entry is queued anew so the codec can
 * split its data.
 */
#include "operations/add/old_entries.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/rewrite_codec.h"

namespace qob {

namespace {

constexpr std::size_t COPY_STEP = 65536;

// The walk of the old archive read every block before anything is copied, so a block
// that cannot be read again means the file changed under the operation.
[[noreturn]] void StopOnReadFailure(Operation& op) {
  // A short read leaves no system error of its own; EIO is set before the error is raised.
  errno = EIO;
  op.RaiseError(ErrorKind::Read, EXIT_FATAL);
}

void CopyExactly(Operation& op, Archive& old, File& target, std::int64_t length) {
  // A negative length, from a block shorter than its header says, counts as a failed read.
  if (length < 0 || CopyData(old, target, length) != length) StopOnReadFailure(op);
}

void ReadEntryHeader(Operation& op, Archive& old, std::int64_t position) {
  old.Seek(position, SEEK_FROM_START);
  if (old.NextBlock(BLOCK_FILE) == 0 || old.CurrentBlockPos != position) StopOnReadFailure(op);
}

bool RaisesDictionary(const FileHeaderRecord& header, std::optional<std::uint16_t> raise) {
  return raise && !IsFolderEntry(header.Flags) && DictionaryCode(header.Flags) < DictionaryCode(*raise);
}

void CopyRaw(RewriteCodec& codec, Archive& old, std::optional<std::uint16_t> raise) {
  Operation& op = codec.Op;
  const FileHeaderRecord& header = old.FileHeader;
  std::vector<std::uint8_t> bytes(header.HeadSize);
  old.Seek(old.CurrentBlockPos, SEEK_FROM_START);
  if (old.Read(bytes.data(), bytes.size()) != bytes.size()) StopOnReadFailure(op);
  if (RaisesDictionary(header, raise)) {
    // The flags are patched before the checksum is recomputed, since the checksum covers them.
    PatchBlockFlags(bytes, WithDictionaryBits(header.Flags, *raise));
    PatchFileHeaderChecksum(bytes);
  }
  codec.Target.Write(bytes.data(), bytes.size());
  CopyExactly(op, old, codec.Target, old.NextBlockPos - old.CurrentBlockPos - header.HeadSize);
  codec.Target.NoteNewestTime(header);
}

void CopyThroughVolumes(RewriteCodec& codec, Archive& old, std::optional<std::uint16_t> raise) {
  Operation& op = codec.Op;
  FileHeaderRecord header = old.FileHeader;
  if (RaisesDictionary(header, raise)) header.Flags = WithDictionaryBits(header.Flags, *raise);
  const std::int64_t packed = header.PackSize;
  // The copy is queued with PackSize 0 and no split flags: the old values describe how the old
  // volumes split it.
  header.PackSize = 0;
  header.Flags &= ~(LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER);
  codec.QueueHeader(header, old.FileComment, EntryOrigin::Copied);
  codec.Queue.StartFile();
  // The packed data ends the block: a block from 100 to 1100 with 900 packed bytes holds them from
  // 200.
  old.Seek(old.NextBlockPos - packed, SEEK_FROM_START);
  std::vector<std::uint8_t> buffer(COPY_STEP);
  for (std::int64_t left = packed; left > 0;) {
    const std::size_t step = static_cast<std::size_t>(std::min<std::int64_t>(left, COPY_STEP));
    if (old.Read(buffer.data(), step) != step) StopOnReadFailure(op);
    codec.Io.WritePacked(buffer.data(), step);
    left -= static_cast<std::int64_t>(step);
  }
  codec.Queue.FinishFile();
  codec.Queue.BlockEncoded();
}

}  // namespace

bool DroppedByRewrite(const BlockHeader& block) {
  return (block.Flags & SKIP_IF_UNKNOWN) || block.HeadType == BLOCK_RECOVERY ||
         block.HeadType == BLOCK_AUTH || block.HeadType == BLOCK_AUTH_OLD;
}

void StopIfOldWalkEndedEarly(Operation& op, const Archive& old) {
  if (!old.WalkEndedEarly()) return;
  op.Report(Text(TXT_DAMAGED_ARCHIVE_LEFT_AS_IT_IS, {old.Name()}));
  op.StopOperation(EXIT_CRC);
}

void CopyOldEntry(RewriteCodec& codec, Archive& old, std::int64_t position,
                  std::optional<std::uint16_t> raise) {
  // Anything the codec still holds is written first, so that the copied bytes follow it in the
  // target.
  codec.Flush();
  ReadEntryHeader(codec.Op, old, position);
  if (codec.Io.VolumeWriting) {
    CopyThroughVolumes(codec, old, raise);
  } else {
    CopyRaw(codec, old, raise);
  }
  old.SkipBlock();
}

void CopyOldBlock(RewriteCodec& codec, Archive& old, std::int64_t position) {
  codec.Flush();
  old.Seek(position, SEEK_FROM_START);
  if (old.NextBlock(0) == 0 || old.CurrentBlockPos != position) StopOnReadFailure(codec.Op);
  const std::int64_t length = old.NextBlockPos - old.CurrentBlockPos;
  // The header was read only for the length; the copy starts again at the block's first byte so
  // that the header goes too.
  old.Seek(position, SEEK_FROM_START);
  CopyExactly(codec.Op, old, codec.Target, length);
  if (codec.Io.VolumeWriting) codec.Owner.Room = std::max<std::int64_t>(codec.Owner.Room - length, 0);
}

}  // namespace qob
