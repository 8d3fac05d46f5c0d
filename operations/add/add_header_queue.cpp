#include "operations/add/add_header_queue.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <utility>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "codec/cipher/cipher_state.h"
#include "codec/io/codec_io.h"
#include "core/operation/operation.h"
#include "operations/add/entry_header.h"

namespace qob {

namespace {

// The size of the header as Archive::WriteFileHeader will write it.
std::uint16_t EncodedSize(const Operation& op, const FileHeaderRecord& header, const CommentBlock* comment) {
  FileHeaderRecord probe = header;
  probe.StoredName = op.Cmd.NameInCase(probe.WorkingName);
  auto bytes = EncodeFileHeader(probe, comment);
  return bytes ? static_cast<std::uint16_t>(bytes->size()) : 0;
}

}  // namespace

AddHeaderQueue::AddHeaderQueue(Operation& op, Archive& target) : Op(op), Target(target) {}

void AddHeaderQueue::Attach(CodecIO& io, VolumeSwitcher* volumes) {
  Io = &io;
  Volumes = volumes;
}

PendingEntry& AddHeaderQueue::Push(const FileHeaderRecord& header, std::optional<CommentBlock> comment,
                                   EntryOrigin origin, std::string diskName) {
  if (Full()) throw std::logic_error("a file header was queued while the header queue is full");
  PendingEntry& entry = Entries.emplace_back();
  entry.Header = header;
  entry.Comment = std::move(comment);
  entry.Origin = origin;
  entry.DiskName = std::move(diskName);
  entry.Header.HeadSize = EncodedSize(Op, entry.Header, entry.Comment ? &*entry.Comment : nullptr);
  if (entry.Header.HeadSize == 0) {
    // Only a name or comment far beyond every limit of the scan and the reader could
    // make a header too large for its 16-bit size.
    Entries.pop_back();
    errno = EOVERFLOW;
    Op.RaiseError(ErrorKind::Write, EXIT_WRITE);
  }
  entry.Running = {CRC32_START, 0};
  Reading = nullptr;
  SourceOpen = false;
  if (origin != EntryOrigin::Copied) {
    Io->SourceChecksum = CRC32_START;
    Io->SourceRead = 0;
    SourceRunning = {CRC32_START, 0};
    SourceOpen = true;
    Reading = &entry;
  }
  return entry;
}

PendingFileHeader AddHeaderQueue::EndSource() {
  if (Reading != nullptr) Reading->Running = SourceRunning;
  Reading = nullptr;
  SourceOpen = false;
  return SourceRunning;
}

PendingFileHeader AddHeaderQueue::EndSource(const PendingFileHeader& readElsewhere) {
  SourceRunning = readElsewhere;
  return EndSource();
}

void AddHeaderQueue::StartFile() {
  auto next = std::find_if(Entries.begin(), Entries.end(), [](const PendingEntry& e) { return !e.Started; });
  if (next == Entries.end()) throw std::logic_error("coded data reached a file that has no queued header");
  PendingEntry& entry = *next;
  entry.Started = true;
  Current = &entry;
  entry.HeaderPosition = Target.Tell();
  if (Io->VolumeWriting && Volumes != nullptr)
    Volumes->Room = std::max<std::int64_t>(Volumes->Room - entry.Header.HeadSize, 0);
  // The header is written when the data behind it is complete; its room is kept.
  Target.Seek(entry.HeaderPosition + entry.Header.HeadSize, SEEK_FROM_START);
  Io->PackedWritten = 0;
  Io->PackedChecksum = CRC32_START;
  // Each file is enciphered with a key set up afresh from the password. Copied data is
  // written as it was read, and an EntryCompressor's data as it made it: enciphered
  // already, or not at all.
  const bool encrypt =
      (entry.Header.Flags & LHD_PASSWORD) && entry.Origin != EntryOrigin::Copied && !entry.PackedFinal;
  Io->SetEncryption(encrypt ? CIPHER_BLOCK20 : CIPHER_NONE, Op.Cmd.Password);
}

void AddHeaderQueue::FinishFile() {
  if (Current == nullptr) throw std::logic_error("a file ended that never started");
  PendingEntry& entry = *Current;
  FileHeaderRecord& header = entry.Header;
  if (Reading == &entry) {
    // The compressor codes a file's end only after its source has ended.
    entry.Running = SourceRunning;
    Reading = nullptr;
  }
  if (entry.Origin != EntryOrigin::Copied) {
    // What was actually read: a file that changed while it was read is stored as read.
    header.UnpSize = entry.Running.UnpSize;
    header.FileCRC = ~entry.Running.FileCRC;
  }
  header.PackSize = Io->PackedWritten;
  // The last part of data split over volumes continues from the part before it.
  if (header.Flags & LHD_SPLIT_AFTER) header.Flags = (header.Flags & ~LHD_SPLIT_AFTER) | LHD_SPLIT_BEFORE;
  if (entry.Origin != EntryOrigin::Copied) {
    // Sizes that outgrew 32 bits need the longer header; WriteHeader stops the operation
    // if its room was kept for the shorter one.
    const bool large = (header.Flags & LHD_LARGE) || (header.UnpSize >> 32) != 0 || (header.PackSize >> 32) != 0;
    if (large) header.Flags |= LHD_LARGE;
    header.UnpVer = large ? UNPACK_VERSION_LARGE : UNPACK_VERSION;
  }
  WriteHeader(entry);
  entry.Finished = true;
  Current = nullptr;
  Last = WrittenEntry{entry.Header, entry.HeaderPosition, entry.Origin};
}

void AddHeaderQueue::WriteHeader(PendingEntry& entry) {
  const CommentBlock* comment = entry.Comment ? &*entry.Comment : nullptr;
  // A header that does not fill its room exactly would overwrite the packed data behind
  // it or leave a gap no reader can pass.
  if (EncodedSize(Op, entry.Header, comment) != entry.Header.HeadSize) {
    errno = EOVERFLOW;
    Op.RaiseError(ErrorKind::Write, EXIT_WRITE);
  }
  const std::int64_t end = Target.Tell();
  Target.Seek(entry.HeaderPosition, SEEK_FROM_START);
  Target.WriteFileHeader(entry.Header, comment);
  Target.Seek(end, SEEK_FROM_START);
}

void AddHeaderQueue::BlockEncoded() {
  // Entries start and finish in order, so the finished ones are always at the front.
  while (!Entries.empty() && Entries.front().Finished) Entries.pop_front();
}

}  // namespace qob
