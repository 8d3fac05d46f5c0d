#pragma once
// The archive comment a command sets from a comment file (-z): the file's text, packed
// the way the archive header embeds it. Adding and the comment command write it alike.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "archive/format/comment_block.h"
#include "core/operation/operation.h"

namespace qob {

// The longest comment text taken from a comment file; the rest of the file is left out.
inline constexpr std::size_t MAX_ARCHIVE_COMMENT = 62000;

// The archive comment block of the text: packed as one stream of its own (64 KB
// dictionary, method 4), version 20, method 0x34, and the low 16 bits of the text's
// CRC-32 as its checksum. An empty text gives a block without data, which tells the
// header writer to leave the comment out.
CommentBlock PackArchiveComment(std::string_view text);

// The comment a -z switch text asks for (Cmd.CommentFile: "z" followed by the file name):
//   - nothing when no comment file is named, or when the named file cannot be read
//     ("Cannot open %s", a warning): the archive keeps the comment it has;
//   - a block without data when the switch names no file ("z" alone) or the file is
//     empty: the comment is removed;
//   - otherwise the file's first MAX_ARCHIVE_COMMENT bytes, packed.
std::optional<CommentBlock> CommentFromSwitch(Operation& op, const std::string& commentSwitch);

}  // namespace qob
