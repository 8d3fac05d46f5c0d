#pragma once
// Changing one field of an encoded header in place, for the writers that copy a header
// as it stands and change only what they must: a raised dictionary in an old entry's
// flags, a packed size cut to the data a damaged archive still holds. The field patches
// leave the checksum alone; PatchFileHeaderChecksum puts it right once they are done.
// Each takes the header's bytes from its first byte, and the caller has made sure they
// hold the field.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qob {

// The flags of any block (offset 3).
void PatchBlockFlags(std::span<std::uint8_t> header, std::uint16_t flags);

// A file header's packed size: the low half, and the high half when the flags in the
// bytes have LHD_LARGE (the bytes then hold the 40-byte fixed part).
void PatchFilePackSize(std::span<std::uint8_t> header, std::uint64_t packSize);

// Where the part of an encoded file header that its checksum covers ends: the fixed
// part (by the flags in the bytes) and the name. The bytes hold the fixed part.
std::size_t FileHeaderCoveredEnd(std::span<const std::uint8_t> header);

// Recomputes a file header's checksum over its covered part and stores it; the bytes hold
// the covered part. Returns the value stored.
std::uint16_t PatchFileHeaderChecksum(std::span<std::uint8_t> header);

}  // namespace qob
