#include "operations/recovery/record_search.h"

#include <algorithm>
#include <vector>

#include "archive/reader/archive.h"

namespace qob {

namespace {

// The search reads pieces of this size from the end of the file towards its start.
// Each piece ends one byte less than a record header beyond the start of the piece
// after it, so that every position with a whole header behind it is tested in exactly
// one piece.
constexpr std::size_t SEARCH_PIECE = 16384;
constexpr std::int64_t SEARCH_OVERLAP = RECOVERY_HEADER_SIZE - 1;
static_assert(SEARCH_PIECE > RECOVERY_HEADER_SIZE);

std::optional<RecoveryRecordHeader> RecordAt(std::span<const std::uint8_t> bytes, std::int64_t position,
                                             std::int64_t fileLength) {
  auto header = DecodeRecoveryRecordHeader(bytes);
  if (!header || !RecordFitsAt(*header, position, fileLength)) return std::nullopt;
  return header;
}

std::optional<FoundRecoveryRecord> RecordBehindArchiveHeader(Archive& damaged, std::int64_t fileLength) {
  std::int64_t position = static_cast<std::int64_t>(damaged.SfxSize) +
                          static_cast<std::int64_t>(MARKER_SIZE) + damaged.MainHeader.HeadSize;
  if (fileLength - position < static_cast<std::int64_t>(RECOVERY_HEADER_SIZE)) return std::nullopt;
  std::vector<std::uint8_t> bytes(RECOVERY_HEADER_SIZE);
  damaged.Seek(position, SEEK_FROM_START);
  if (damaged.Read(bytes.data(), bytes.size()) != bytes.size()) return std::nullopt;
  auto header = RecordAt(bytes, position, fileLength);
  if (!header) return std::nullopt;
  return FoundRecoveryRecord{position, *header};
}

// The last record in the file is the one to use, so the search runs backwards and ends
// at the first record it takes: the same choice as taking every record from the start
// and keeping the last, without reading the whole file when the record is at its end.
std::optional<FoundRecoveryRecord> SearchWholeFile(Archive& damaged, std::int64_t fileLength) {
  std::vector<std::uint8_t> piece(SEARCH_PIECE);
  for (std::int64_t end = fileLength; end >= static_cast<std::int64_t>(RECOVERY_HEADER_SIZE);) {
    damaged.Op().CheckUserBreak();
    std::int64_t base = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(SEARCH_PIECE));
    auto size = static_cast<std::size_t>(end - base);
    damaged.Seek(base, SEEK_FROM_START);
    if (damaged.Read(piece.data(), size) != size) return std::nullopt;  // the file shrank under us
    for (std::size_t j = size - RECOVERY_HEADER_SIZE + 1; j-- > 0;) {
      const auto candidate = std::span<const std::uint8_t>(piece).subspan(j, RECOVERY_HEADER_SIZE);
      if (!MayBeRecoveryBlock(candidate)) continue;
      std::int64_t position = base + static_cast<std::int64_t>(j);
      if (auto header = RecordAt(candidate, position, fileLength))
        return FoundRecoveryRecord{position, *header};
    }
    if (base == 0) break;
    end = base + SEARCH_OVERLAP;
  }
  return std::nullopt;
}

}  // namespace

std::optional<FoundRecoveryRecord> FindRecoveryRecord(Archive& damaged) {
  const std::int64_t fileLength = damaged.Length();
  damaged.Seek(0, SEEK_FROM_START);
  bool headerReadable = damaged.CheckFormat(false);
  if (headerReadable) {
    // A header at the start of the file is the archive's own, and its flag says whether
    // there is a record. A marker found further on may belong to an archive stored
    // inside this one whose own marker was destroyed: its flags say nothing about this
    // file, which is searched instead.
    if (!(damaged.MainHeader.Flags & MHD_PROTECT) && damaged.SfxSize == 0) return std::nullopt;
    if (auto found = RecordBehindArchiveHeader(damaged, fileLength)) return found;
  }
  return SearchWholeFile(damaged, fileLength);
}

}  // namespace qob
