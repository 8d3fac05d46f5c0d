#pragma once
// The hashes of the match finder's tables, of the 3, 4 and 5 bytes at a position. Every
// place that enters, clears or looks up a position hashes it here, so that an entry is
// always found under the hash it was made with.

#include <cstdint>

#include "codec/pack/pack_constants.h"

namespace qob::pack {

struct MatchHashes {
  std::uint32_t H3, H4, H5;
};

// w points at a position of the window, with at least 5 readable bytes (the window's
// mirror provides them at the ring's end); crc is the CRC-32 table, which mixes the bytes.
inline MatchHashes HashAt(const std::uint32_t* crc, const std::uint8_t* w) {
  const std::uint32_t h3 = ((crc[w[2]] << 10) ^ (crc[w[1]] << 4) ^ w[0]) & HASH_MASK;
  const std::uint32_t h4 = (h3 ^ (crc[w[3]] << 6)) & HASH_MASK;
  return {h3, h4, h4 ^ (static_cast<std::uint32_t>(w[4]) << 8)};
}

}  // namespace qob::pack
