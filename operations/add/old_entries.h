#pragma once
// Carrying entries and blocks of the old archive over into the archive being written,
// without decoding them.

#include <cstdint>
#include <optional>

namespace qob {

class Archive;
class RewriteCodec;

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
