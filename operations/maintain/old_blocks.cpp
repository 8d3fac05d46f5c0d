#include "operations/maintain/old_blocks.h"

#include <cerrno>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "operations/add/old_entries.h"

namespace qob {

std::vector<OldBlock> ListOldBlocks(Operation& op, Archive& old) {
  std::vector<OldBlock> blocks;
  old.SkipArchiveHeader();
  for (;;) {
    op.CheckUserBreak();
    const std::int64_t position = old.Tell();
    if (old.NextBlock(0) == 0) break;
    OldBlock block;
    block.Position = position;
    block.Type = old.CurrentBlock.HeadType;
    block.Dropped = DroppedByRewrite(old.CurrentBlock);
    if (block.Type == BLOCK_FILE) {
      old.Seek(position, SEEK_FROM_START);
      // A header whose checksum fails has been reported by the reader.
      if (old.NextBlock(BLOCK_FILE) == 0 || old.BrokenFileHeader) op.StopOperation(EXIT_CRC);
      block.Header = old.FileHeader;
    } else if (block.Type == BLOCK_RECOVERY) {
      // The walk reads the common header only; the parity count is in the record's own.
      // The field is set only when the header decodes.
      old.RecoveryHeader = RecoveryBlock();
      old.ReadBlockHeader(BLOCK_RECOVERY);
      block.ParitySectors = old.RecoveryHeader.RecSectors;
    }
    block.Next = old.NextBlockPos;
    blocks.push_back(std::move(block));
    old.SkipBlock();
  }
  StopIfOldWalkEndedEarly(op, old);
  return blocks;
}

void ForEachKeptBlock(const std::vector<OldBlock>& blocks, const KeepEntry& keepEntry,
                      const std::function<void(const OldBlock& block)>& copy) {
  bool keepSubblocks = false;  // the block before stayed
  for (const OldBlock& block : blocks) {
    bool keep = false;
    if (block.Type == BLOCK_FILE) {
      keep = keepEntry(block);
      keepSubblocks = keep;
    } else if (block.Type == BLOCK_SUBBLOCK) {
      keep = keepSubblocks;
    } else {
      keep = !block.Dropped;
      keepSubblocks = keep;
    }
    if (keep) copy(block);
  }
}

void CopyBlockAsItIs(Operation& op, Archive& old, Archive& target, const OldBlock& block) {
  op.CheckUserBreak();
  const std::int64_t length = block.Next - block.Position;
  old.Seek(block.Position, SEEK_FROM_START);
  // The walk read every block already: one that cannot be read again means the file
  // changed under the operation.
  if (length < 0 || CopyData(old, target, length) != length) {
    errno = EIO;
    op.RaiseError(ErrorKind::Read, EXIT_FATAL);
  }
  if (block.Type == BLOCK_FILE) target.NoteNewestTime(block.Header);
}

}  // namespace qob
