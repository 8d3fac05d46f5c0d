#pragma once
// The comment block (type 0x75): a 13-byte fixed part, then the comment data inside the
// same header size. It is embedded in the archive header or in a file header and carries
// its own header checksum, which covers the fixed part only; the comment checksum covers
// the unpacked text.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "archive/format/header_result.h"

namespace qob {

struct CommentBlock {
  std::uint16_t HeadCRC = 0;
  std::uint16_t Flags = 0;
  std::uint16_t HeadSize = 0;
  std::uint16_t UnpSize = 0;       // length of the unpacked text
  std::uint8_t UnpVer = 0;         // version needed to unpack
  std::uint8_t Method = 0;         // METHOD_STORE, or packed with METHOD_FASTEST..METHOD_BEST
  std::uint16_t CommentCRC = 0;    // low 16 bits of the CRC-32 of the unpacked text
  std::vector<std::uint8_t> Data;  // the text when stored, the packed text otherwise
};

// Whether this program can unpack the comment: version 15 to 26 and a method up to 0x35.
bool IsCommentReadable(const CommentBlock& comment);

// A stored comment as the writers embed it in a file header (method 0x30, version 15).
CommentBlock MakeStoredComment(std::string_view text);

// Decodes a comment block that starts at bytes[0]; needs the whole block (HeadSize bytes).
HeaderResult DecodeCommentBlock(std::span<const std::uint8_t> bytes, CommentBlock& out);

// The block's bytes with its checksum and header size filled in; empty when the data is
// too long for the 16-bit header size.
std::optional<std::vector<std::uint8_t>> EncodeCommentBlock(const CommentBlock& comment);

// Decodes the comment embedded in an enclosing header's bytes [start, enclosingSize).
// A comment that claims more room than the enclosing header leaves it is broken, not
// short: the enclosing header is complete.
HeaderResult DecodeEmbeddedComment(std::span<const std::uint8_t> header, std::size_t start,
                                   std::size_t enclosingSize, CommentBlock& out);

}  // namespace qob
