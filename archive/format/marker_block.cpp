/*
 * Recognizes the archive marker and the old signature by comparing a span's leading bytes with the
 * fixed arrays.
 */
#include "archive/format/marker_block.h"

#include <algorithm>

namespace qob {

namespace {

template <std::size_t N>
bool StartsWith(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& prefix) {
  // The size test runs first, so std::equal never reads past a short span.
  return bytes.size() >= N && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

}  // namespace

bool IsMarkerBlock(std::span<const std::uint8_t> bytes) {
  return StartsWith(bytes, MARKER_BLOCK);
}
bool IsOldSignature(std::span<const std::uint8_t> bytes) {
  return StartsWith(bytes, OLD_SIGNATURE);
}

}  // namespace qob
