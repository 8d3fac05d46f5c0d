/*
 * Packs an archive comment's text into the block that the archive header embeds, taking the text
 * either directly or from the file that a -z switch names. MemoryPackIO feeds the text from memory
 * to Pack and collects the packed bytes in a vector. PackArchiveComment then fills in the sizes
 * and checksum around that data.
 */
#include "operations/add/archive_comment_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "archive/format/block_constants.h"
#include "codec/checksum/crc32.h"
#include "codec/pack/pack.h"
#include "codec/pack/pack_io.h"
#include "core/file/file.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

constexpr std::uint32_t COMMENT_DICTIONARY = 0x10000;
constexpr int COMMENT_METHOD_INDEX = METHOD_GOOD - METHOD_FASTEST;  // method 4

// The compressor's source and output in memory: a comment is packed before the archive
// header it goes into is written.
class MemoryPackIO final : public PackIO {
 public:
  explicit MemoryPackIO(std::string_view text)
      : Source(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) {}

  std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t count) override {
    // Offset only ever grows by steps capped at what is left, so the subtraction cannot underflow;
    // once the text is used up, reads return 0 and the compressor's input ends.
    const std::size_t step = std::min<std::size_t>(count, Source.size() - Offset);
    std::copy_n(Source.data() + Offset, step, buffer);
    Offset += step;
    return static_cast<std::uint32_t>(step);
  }

  void WritePacked(const std::uint8_t* data, std::size_t count) override {
    Packed.insert(Packed.end(), data, data + count);
  }

  std::vector<std::uint8_t> Packed;

 private:
  std::span<const std::uint8_t> Source;
  std::size_t Offset = 0;
};

}  // namespace

CommentBlock PackArchiveComment(std::string_view text) {
  CommentBlock comment;
  comment.UnpVer = UNPACK_VERSION;
  comment.Method = METHOD_GOOD;
  if (text.empty()) return comment;
  // The cap keeps the text's size within the 16-bit UnpSize, since 62000 is below 65536.
  text = text.substr(0, MAX_ARCHIVE_COMMENT);
  MemoryPackIO io(text);
  Pack packer(COMMENT_DICTIONARY, io);
  packer.CompressFile(false, COMMENT_METHOD_INDEX);
  packer.Flush();
  comment.UnpSize = static_cast<std::uint16_t>(text.size());
  comment.CommentCRC = static_cast<std::uint16_t>(Crc32(text) & 0xFFFF);
  comment.Data = std::move(io.Packed);
  return comment;
}

std::optional<CommentBlock> CommentFromSwitch(Operation& op, const std::string& commentSwitch) {
  if (commentSwitch.empty()) return std::nullopt;
  // Drops the switch's leading "z"; "z" alone leaves an empty name and so an empty block that
  // removes the comment.
  const std::string fileName = commentSwitch.substr(1);
  if (fileName.empty()) return PackArchiveComment({});
  File file(op);
  if (!file.Open(fileName)) {
    const int error = errno;
    op.Report(Text(TXT_CANNOT_OPEN, {fileName}));
    op.ReportSystemError(error);
    op.RaiseExitCode(EXIT_WARNING);
    return std::nullopt;
  }
  std::string text(MAX_ARCHIVE_COMMENT, '\0');
  // The string shrinks to the count Read returns, so a 10-byte file gives a 10-byte text.
  text.resize(file.Read(text.data(), text.size()));
  return PackArchiveComment(text);
}

}  // namespace qob
