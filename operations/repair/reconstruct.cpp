#include "operations/repair/reconstruct.h"

#include <utility>
#include <vector>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/code_page.h"
#include "operations/repair/found_header.h"
#include "operations/repair/repair_outputs.h"

namespace qob {

namespace {

// The scan reads windows of WINDOW_SIZE bytes and tests the first SCAN_STEP positions of
// each; the next window starts at the first position not tested. A candidate header
// read at a tested position must lie wholly inside the window.
constexpr std::size_t WINDOW_SIZE = 31000;
constexpr std::size_t SCAN_STEP = 30000;
static_assert(SCAN_STEP - 1 + FILE_HEADER_LARGE_SIZE + MAX_FOUND_NAME <= WINDOW_SIZE,
              "the largest candidate header at the last tested position must fit the window");

// The archive header of the reconstructed archive: the damaged one's flags and header
// size, its authenticity position zeroed, and the bytes behind its 13 fixed bytes (an
// embedded comment) carried over unchanged.
struct RebuiltHead {
  std::uint16_t Flags = 0;
  std::vector<std::uint8_t> Tail;

  std::vector<std::uint8_t> Encode() const {
    std::vector<std::uint8_t> bytes(MARKER_BLOCK.begin(), MARKER_BLOCK.end());
    ArchiveHeader fixedPart;
    fixedPart.Flags = Flags;
    fixedPart.HeadSize = static_cast<std::uint16_t>(ARCHIVE_HEADER_SIZE + Tail.size());
    const std::vector<std::uint8_t> header = EncodeArchiveHeaderFixedPart(fixedPart);
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.insert(bytes.end(), Tail.begin(), Tail.end());
    return bytes;
  }
};

RebuiltHead HeadFromDamaged(Archive& damaged) {
  RebuiltHead head;
  head.Flags = damaged.MainHeader.Flags & ~(MHD_AUTH | MHD_PROTECT);
  std::size_t tailSize =
      damaged.MainHeader.HeadSize - std::min<std::size_t>(damaged.MainHeader.HeadSize, ARCHIVE_HEADER_SIZE);
  head.Tail.resize(tailSize);
  damaged.Seek(damaged.SfxSize + static_cast<std::int64_t>(MARKER_SIZE + ARCHIVE_HEADER_SIZE),
               SEEK_FROM_START);
  if (damaged.Read(head.Tail.data(), tailSize) != tailSize) {
    // A comment cut off by the end of the file cannot be carried over whole.
    head.Tail.clear();
    head.Flags &= ~MHD_COMMENT;
  }
  return head;
}

class Reconstruction {
 public:
  Reconstruction(Operation& op, Archive& damaged, File& output, bool headReadable, RebuiltHead head)
      : Op(op), Damaged(damaged), Output(output), HeadReadable(headReadable), Head(std::move(head)) {}

  void Run();

 private:
  void Scan();
  void TryCandidate(std::span<const std::uint8_t> bytes, std::int64_t position);
  bool Accepted(const FoundHeader& found);
  // The embedded comment block's bytes, when the header's size agrees with the comment's.
  std::optional<std::vector<std::uint8_t>> CommentOf(const FoundHeader& found, std::int64_t position);
  void CopyEntry(std::span<const std::uint8_t> bytes, FoundHeader found, std::int64_t position,
                 const std::vector<std::uint8_t>& comment);

  Operation& Op;
  Archive& Damaged;
  File& Output;
  bool HeadReadable;
  RebuiltHead Head;
  std::int64_t Length = 0;
  unsigned EntriesFound = 0;
  std::uint16_t FoundFlags = 0;
  bool AcceptAll = false;
};

void Reconstruction::Run() {
  Length = Damaged.Length();
  std::vector<std::uint8_t> head = Head.Encode();
  Output.Write(head.data(), head.size());
  Scan();

  if (EntriesFound == 0) {
    Op.Warn(LoadText(TXT_NO_FILES_REPAIRED));
    Output.Delete();
    return;
  }
  if (FoundFlags & (LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER)) Head.Flags |= MHD_VOLUME;
  if (!HeadReadable && Op.Ui().AskYesNo(LoadText(TXT_MARK_ARCHIVE_SOLID))) Head.Flags |= MHD_SOLID;
  head = Head.Encode();
  Output.Seek(0, SEEK_FROM_START);
  Output.Write(head.data(), head.size());
  ProgressCounters::Written written{Output.Name(), -1, Output.Length()};
  Output.Close();
  Op.Progress().AddWritten(std::move(written));
}

void Reconstruction::Scan() {
  std::vector<std::uint8_t> window(WINDOW_SIZE);
  std::int64_t base = 0;
  std::size_t got = 0;
  bool loaded = false;
  // Every position that leaves room for a fixed header and a one-byte name is tested,
  // the data of entries already copied included: an entry found inside another is
  // copied as well.
  for (std::int64_t t = 0; t + static_cast<std::int64_t>(FILE_HEADER_SIZE) < Length; ++t) {
    if (!loaded || t >= base + static_cast<std::int64_t>(SCAN_STEP)) {
      Op.CheckUserBreak();
      Op.Progress().SetFile(t, Length);
      base = t;
      Damaged.Seek(base, SEEK_FROM_START);
      got = Damaged.Read(window.data(), window.size());
      loaded = true;
    }
    auto offset = static_cast<std::size_t>(t - base);
    if (offset + FILE_HEADER_SIZE > got) break;
    if (window[offset + 2] != BLOCK_FILE) continue;  // the quick test before the full one
    TryCandidate(std::span<const std::uint8_t>(window).subspan(offset, got - offset), t);
  }
}

void Reconstruction::TryCandidate(std::span<const std::uint8_t> bytes, std::int64_t position) {
  std::optional<FoundHeader> found = ReadFoundHeader(bytes);
  if (!found || !CheckFoundHeader(found->Record)) return;
  std::vector<std::uint8_t> comment;
  if (found->Record.Flags & LHD_COMMENT) {
    auto embedded = CommentOf(*found, position);
    if (!embedded) return;
    comment = std::move(*embedded);
  }
  if (!Accepted(*found)) return;
  CopyEntry(bytes, std::move(*found), position, comment);
}

bool Reconstruction::Accepted(const FoundHeader& found) {
  if (found.ChecksumOk || AcceptAll) return true;
  switch (AskSuspiciousEntry(Op, found.Record.WorkingName)) {
    case SuspiciousAnswer::Yes:
      return true;
    case SuspiciousAnswer::All:
      AcceptAll = true;
      return true;
    case SuspiciousAnswer::No:
      break;
  }
  return false;
}

std::optional<std::vector<std::uint8_t>> Reconstruction::CommentOf(const FoundHeader& found,
                                                                   std::int64_t position) {
  const FileHeaderRecord& header = found.Record;
  std::size_t commentStart = found.FixedSize + header.NameSize;
  if (header.HeadSize < commentStart + COMMENT_HEADER_SIZE) return std::nullopt;
  std::size_t commentSize = header.HeadSize - commentStart;
  if (Length - position < static_cast<std::int64_t>(header.HeadSize)) return std::nullopt;
  std::vector<std::uint8_t> comment(commentSize);
  Damaged.Seek(position + static_cast<std::int64_t>(commentStart), SEEK_FROM_START);
  if (Damaged.Read(comment.data(), comment.size()) != comment.size()) return std::nullopt;
  BlockHeader commentBlock;
  if (!ReadBlockFields(comment, commentBlock) || commentBlock.HeadSize != commentSize) return std::nullopt;
  return comment;
}

void Reconstruction::CopyEntry(std::span<const std::uint8_t> bytes, FoundHeader found, std::int64_t position,
                               const std::vector<std::uint8_t>& comment) {
  FileHeaderRecord& header = found.Record;
  std::size_t covered = found.FixedSize + header.NameSize;
  // The data that is there: a header near the end of the file whose data was cut off
  // keeps what is left, and says so in its packed size.
  std::int64_t dataStart = position + header.HeadSize;
  auto available = static_cast<std::uint64_t>(Length - dataStart);
  std::uint64_t packSize = std::min(found.PackSize, available);

  std::vector<std::uint8_t> headerBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(covered));
  PatchBlockFlags(headerBytes, header.Flags | LONG_BLOCK);
  PatchFilePackSize(headerBytes, packSize);
  PatchFileHeaderChecksum(headerBytes);

  Op.Ui().ShowOperationText(Text(TXT_FOUND_ENTRY, {OemToAnsi(header.WorkingName)}));
  ++EntriesFound;
  FoundFlags |= header.Flags;
  Output.Write(headerBytes.data(), headerBytes.size());
  if (!comment.empty()) Output.Write(comment.data(), comment.size());
  Damaged.Seek(dataStart, SEEK_FROM_START);
  CopyData(Damaged, Output, static_cast<std::int64_t>(packSize));
  // The summary counts each entry found, with the size its header gives.
  Op.Progress().CountDone(static_cast<std::int64_t>(header.UnpSize));
}

}  // namespace

void ReconstructArchive(Operation& op, Archive& damaged, std::string outputName) {
  damaged.Seek(0, SEEK_FROM_START);
  bool headReadable = damaged.CheckFormat(false);
  if (headReadable && damaged.OldFormat) {
    op.Warn(LoadText(TXT_CANNOT_REPAIR_OLD), EXIT_LOCKED);
    return;
  }
  RebuiltHead head = headReadable ? HeadFromDamaged(damaged) : RebuiltHead{};

  File output(op);
  if (!CreateRepairOutput(op, damaged, output, outputName)) return;
  op.Ui().ShowOperationText(Text(TXT_BUILD_OUTPUT, {outputName}));
  Reconstruction(op, damaged, output, headReadable, std::move(head)).Run();
}

}  // namespace qob
