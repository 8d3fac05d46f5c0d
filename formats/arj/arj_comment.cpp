#include "formats/arj/arj_comment.h"

#include <cstring>
#include <optional>
#include <vector>

#include "formats/arj/arj_listing.h"
#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/byte_source.h"

namespace qob {

namespace {

// The most of the main header that is read: the archive name and the comment.
constexpr std::size_t COMMENT_READ = 32768;

}  // namespace

std::string ReadArjComment(const std::string& archiveName) {
  ByteSource source;
  if (!source.Open(archiveName)) return {};
  std::vector<std::uint8_t> first(FORMAT_DETECT_BYTES);
  std::size_t received = 0;
  if (source.ReadAt(0, first, &received) == ByteSource::Got::Failed) return {};
  first.resize(received);
  const std::optional<std::size_t> start = FindArjMainHeader(first);
  if (!start || *start + 5 > first.size()) return {};
  // The basic header's fixed part (its size is byte 4) is followed by the archive name
  // and then the comment, each closed by a zero.
  const std::size_t fixedSize = first[*start + 4];
  std::vector<std::uint8_t> text(COMMENT_READ);
  std::size_t got = 0;
  if (source.ReadAt(static_cast<std::int64_t>(*start + 4 + fixedSize), text, &got) == ByteSource::Got::Failed)
    return {};
  const char* bytes = reinterpret_cast<const char*>(text.data());
  const std::size_t nameLength = strnlen(bytes, got);
  if (nameLength + 1 >= got) return {};
  return std::string(bytes + nameLength + 1, strnlen(bytes + nameLength + 1, got - nameLength - 1));
}

}  // namespace qob
