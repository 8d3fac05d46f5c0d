#pragma once
// Carrying entries and blocks of the old archive over into the archive being written,
// without decoding them.

#include <cstdint>
#include <optional>

namespace qob {

class Archive;
class Operation;
class RewriteCodec;
struct BlockHeader;

// Blocks that describe the old archive's bytes (its recovery record and authenticity
// information) mean nothing in the new one, and blocks marked to be dropped by a
// program that does not know them: a rewrite leaves them out.
bool DroppedByRewrite(const BlockHeader& block);

// A rewrite copies only what its walk of the old archive read. When that walk ended
// early, the entries behind the damage would be left out of the new archive, which
// would then replace the one repair could still mend: the rewrite stops (3) before it
// replaces anything, and the user is pointed to repair.
void StopIfOldWalkEndedEarly(Operation& op, const Archive& old);

// Copies the old archive's file entry whose header starts at `position`. Without
// volumes the header and the packed data go over byte for byte; when raiseDictionary is
// given (flag bits 0xE0) and the entry is a file whose dictionary bits are smaller, its
// flags take those bits and only the header checksum changes with them. With volumes
// the entry's header is queued and its packed data written through CodecIO, so that it
// can be split over volumes like new data. Pending compressed data is written out first.
// The old archive is left at the next block.
void CopyOldEntry(RewriteCodec& codec, Archive& old, std::int64_t position,
                  std::optional<std::uint16_t> raiseDictionary = std::nullopt);

// Copies the old block (not a file entry) that starts at `position` as it stands, after
// the pending compressed data; it takes its size from the room of the volume.
void CopyOldBlock(RewriteCodec& codec, Archive& old, std::int64_t position);

}  // namespace qob
