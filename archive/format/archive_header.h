#pragma once
// The archive header (type 0x73): the common header, the 48-bit position of the
// authenticity block, and with MHD_COMMENT the archive comment block embedded behind
// the 13 fixed bytes (the header size then covers it too).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archive/format/comment_block.h"
#include "archive/format/header_result.h"

namespace qob {

struct ArchiveHeader {
  std::uint16_t HeadCRC = 0;
  std::uint16_t Flags = 0;  // MHD_...
  std::uint16_t HeadSize = 0;
  std::uint16_t AuthPosHigh = 0;
  std::uint32_t AuthPosLow = 0;

  // Where the authenticity block starts: first form with MHD_AUTH, signed form otherwise.
  std::int64_t AuthPosition() const {
    return static_cast<std::int64_t>(AuthPosHigh) << 32 | static_cast<std::int64_t>(AuthPosLow);
  }
  void SetAuthPosition(std::int64_t position) {
    AuthPosHigh = static_cast<std::uint16_t>(position >> 32);
    AuthPosLow = static_cast<std::uint32_t>(position);
  }
  // A non-zero low half marks an archive that carries authenticity information.
  bool HasAuthInfo() const { return AuthPosLow != 0; }
};

// Decodes the whole archive header (HeadSize bytes, the embedded comment included); the
// checksum covers the 13 fixed bytes. The comment is decoded by DecodeArchiveComment.
HeaderResult DecodeArchiveHeader(std::span<const std::uint8_t> bytes, ArchiveHeader& out);

// The 13 fixed bytes' fields as they stand, whatever their type, sizes and checksum: for
// the listing, which shows what it can of a damaged archive, and for a rewrite of a
// header this program has just written. False when fewer than 13 bytes are given.
bool ReadArchiveHeaderFields(std::span<const std::uint8_t> bytes, ArchiveHeader& out);

// The comment embedded in a decoded archive header's bytes, with its own checksum.
HeaderResult DecodeArchiveComment(std::span<const std::uint8_t> bytes, const ArchiveHeader& header,
                                  CommentBlock& out);

// The header's bytes with the comment block (when given) appended. MHD_COMMENT is set
// exactly when there is a comment, and the record's HeadSize, Flags and HeadCRC are
// updated to what was written, since the writers keep the record to rewrite the header
// later. Empty, leaving the record alone, when the comment does not fit the 16-bit size.
std::optional<std::vector<std::uint8_t>> EncodeArchiveHeader(ArchiveHeader& header,
                                                             const CommentBlock* comment = nullptr);

// The 13 fixed bytes alone, with the record's flags and header size as they stand (an
// embedded comment behind them keeps its place), for rewriting the header in place; the
// record's HeadCRC is updated.
std::vector<std::uint8_t> EncodeArchiveHeaderFixedPart(ArchiveHeader& header);

}  // namespace qob
