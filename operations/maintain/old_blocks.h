#pragma once
// The blocks of an archive that is being rewritten, read once before anything is
// written: a rewrite that finds a broken block half-way would otherwise have to throw
// its work away, or worse, silently leave out whatever lies behind the break.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/operation/file_header_record.h"
#include "core/operation/operation.h"

namespace qob {

class Archive;

struct OldBlock {
  std::int64_t Position = 0;  // where the block starts
  std::int64_t Next = 0;      // where the block after it starts
  std::uint8_t Type = 0;
  // A block a rewrite leaves out (DroppedByRewrite): listed only because the subblocks
  // behind it go with it.
  bool Dropped = false;
  FileHeaderRecord Header;          // of a file entry
  std::uint16_t ParitySectors = 0;  // of a recovery record
};

// Every block of the archive after its archive header, in order. A file header whose
// checksum fails ("File "%s" header broken", reported by the reader or here), or a walk
// that ends before the end of the file, stops the operation with the CRC error (3).
std::vector<OldBlock> ListOldBlocks(Operation& op, Archive& old);

// Which file entries a rewrite keeps; called once per entry, in order.
using KeepEntry = std::function<bool(const OldBlock& entry)>;

// Goes through the blocks as a rewrite keeps them: each file entry that keepEntry keeps,
// every other block except those dropped, and each subblock only when the block before
// it stayed. Calls copy for every block that stays.
void ForEachKeptBlock(const std::vector<OldBlock>& blocks, const KeepEntry& keepEntry,
                      const std::function<void(const OldBlock& block)>& copy);

// Copies the block (a file entry with its packed data) from the old archive into the
// target byte for byte; a file entry's time counts for the latest-time option.
void CopyBlockAsItIs(Operation& op, Archive& old, Archive& target, const OldBlock& block);

}  // namespace qob
