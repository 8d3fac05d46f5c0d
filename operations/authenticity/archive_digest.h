#pragma once
// What an archive's signature covers: the archive file from its first byte to the end
// of the creator's name in the authenticity block.
//
// Ed25519 signs a message held whole in memory, and an archive may be many gigabytes, so
// the range is read through once into a SHA-512 digest and the signed message is a fixed
// prefix naming what is signed, followed by that digest. SHA-512 rather than SHA-1: with
// SHA-1 collisions, a forged archive could be made to share a signed archive's digest.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qob {

class File;

inline constexpr std::size_t ARCHIVE_DIGEST_SIZE = 64;

// The message signed for the range [0, end) of the file; nothing when the range cannot
// be read whole. Reads in pieces, checking for a user break between them; the file
// position is kept.
std::optional<std::vector<std::uint8_t>> ArchiveSignedMessage(File& archive, std::int64_t end);

}  // namespace qob
