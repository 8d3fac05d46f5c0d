#include "operations/recovery/record_search.h"

#include <algorithm>
#include <vector>

#include "archive/reader/archive.h"

namespace qob {

namespace {

// The search reads pieces of this size. Consecutive pieces overlap by one byte less
// than a record header, so that every position with a whole header behind it is tested
// in exactly one piece.
constexpr std::size_t SEARCH_PIECE = 16384;
constexpr std::size_t SEARCH_ADVANCE = SEARCH_PIECE - (RECOVERY_HEADER_SIZE - 1);
static_assert(SEARCH_ADVANCE + RECOVERY_HEADER_SIZE - 1 == SEARCH_PIECE,
              "a header that starts at the last tested position of a piece must end inside it");

constexpr std::size_t TYPE_OFFSET = 2;
constexpr std::size_t MARK_OFFSET = 18;

std::optional<RecoveryRecordHeader> RecordAt(std::span<const std::uint8_t> bytes, std::int64_t position,
                                             std::int64_t fileLength) {
  auto header = DecodeRecoveryRecordHeader(bytes);
  if (!header || !RecordFitsAt(*header, position, fileLength)) return std::nullopt;
  return header;
}

std::optional<FoundRecoveryRecord> RecordBehindArchiveHeader(Archive& damaged, std::int64_t fileLength) {
  std::int64_t position =
      static_cast<std::int64_t>(damaged.SfxSize) + static_cast<std::int64_t>(MARKER_SIZE) + damaged.MainHeader.HeadSize;
  if (fileLength - position < static_cast<std::int64_t>(RECOVERY_HEADER_SIZE)) return std::nullopt;
  std::vector<std::uint8_t> bytes(RECOVERY_HEADER_SIZE);
  damaged.Seek(position, SEEK_FROM_START);
  if (damaged.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  auto header = RecordAt(bytes, position, fileLength);
  if (!header) return std::nullopt;
  return FoundRecoveryRecord{position, *header};
}

std::optional<FoundRecoveryRecord> SearchWholeFile(Archive& damaged, std::int64_t fileLength) {
  std::optional<FoundRecoveryRecord> last;
  std::vector<std::uint8_t> piece(SEARCH_PIECE);
  for (std::int64_t base = 0; base < fileLength; base += static_cast<std::int64_t>(SEARCH_ADVANCE)) {
    damaged.Op().CheckUserBreak();
    damaged.Seek(base, SEEK_FROM_START);
    std::size_t got = damaged.Read(piece.data(), piece.size());
    if (got < RECOVERY_HEADER_SIZE) break;
    for (std::size_t j = 0; j + RECOVERY_HEADER_SIZE <= got; ++j) {
      if (piece[j + TYPE_OFFSET] != BLOCK_RECOVERY ||
          !std::equal(RECOVERY_MARK.begin(), RECOVERY_MARK.end(), piece.begin() + static_cast<std::ptrdiff_t>(j + MARK_OFFSET)))
        continue;
      std::int64_t position = base + static_cast<std::int64_t>(j);
      if (auto header = RecordAt(std::span(piece).subspan(j, RECOVERY_HEADER_SIZE), position, fileLength))
        last = FoundRecoveryRecord{position, *header};
    }
    if (base + static_cast<std::int64_t>(got) >= fileLength) break;
  }
  return last;
}

}  // namespace

std::optional<FoundRecoveryRecord> FindRecoveryRecord(Archive& damaged) {
  const std::int64_t fileLength = damaged.Length();
  damaged.Seek(0, SEEK_FROM_START);
  bool headerReadable = damaged.CheckFormat(false);
  if (headerReadable) {
    if (!(damaged.MainHeader.Flags & MHD_PROTECT)) return std::nullopt;
    if (auto found = RecordBehindArchiveHeader(damaged, fileLength)) return found;
  }
  return SearchWholeFile(damaged, fileLength);
}

}  // namespace qob
