#pragma once
// The 7-byte marker that opens a QOB archive, and the 4-byte signature of the old 1.x
// layout. Both are compared byte for byte, never parsed as headers.

#include <array>
#include <cstdint>
#include <span>

namespace qob {

inline constexpr std::array<std::uint8_t, 7> MARKER_BLOCK = {'Q', 'o', 'b', '!', 0x1A, 0x07, 0x00};
inline constexpr std::array<std::uint8_t, 4> OLD_SIGNATURE = {'K', 'V', '~', '^'};

// Whether the span starts with the marker (a shorter span never does).
bool IsMarkerBlock(std::span<const std::uint8_t> bytes);
// Whether the span starts with the old-format signature.
bool IsOldSignature(std::span<const std::uint8_t> bytes);

}  // namespace qob
