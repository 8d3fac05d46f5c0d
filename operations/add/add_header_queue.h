#pragma once
// The add operation's queue of pending file headers. The compressor's command buffer can
// hold several files of a solid group before a block is coded, so a file's header cannot
// be written when the file is read: it waits here. When the coded output reaches the
// file, the queue keeps room for its header in the archive (and in the volume's room);
// when the file's packed data is complete, it writes the header into that room with the
// packed size and the checksum of the bytes actually read.
//
// The same queue serves storing and copying old entries into volumes, which go through
// CodecIO's packed output like compressed data, so that a volume switch always finds
// the header of the data being written.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "archive/format/comment_block.h"
#include "archive/volumes/volume_switcher.h"
#include "codec/io/codec_owner.h"
#include "codec/pack/pack_header_queue.h"
#include "core/operation/file_header_record.h"

namespace qob {

class Archive;
class CodecIO;
class Operation;

// Where an entry's packed data comes from.
enum class EntryOrigin {
  DiskFile,  // compressed or stored from a file on disk
  Repacked,  // an old entry decoded and compressed again
  Copied,    // an old entry's packed bytes copied as they are (volumes only)
};

struct PendingEntry : QueuedFileHeader {
  EntryOrigin Origin = EntryOrigin::DiskFile;
  std::string DiskName;   // the file as found on disk; empty for old entries
  bool Started = false;   // the coded output has reached the entry: its header room is kept
  // Its packed bytes come final from an EntryCompressor, enciphered already: no key is
  // set up for them here.
  bool PackedFinal = false;
  bool Finished = false;  // its header is written
};

// An entry whose header FinishFile has written.
struct WrittenEntry {
  FileHeaderRecord Header;
  std::int64_t HeaderPosition = 0;
  EntryOrigin Origin = EntryOrigin::DiskFile;
};

class AddHeaderQueue final : public PackHeaderQueue, public VolumeHeaderQueue {
 public:
  // At most this many headers wait; the caller has the pending block coded before it
  // queues one more.
  static constexpr std::size_t CAPACITY = 16;

  // target: the archive being written (the current volume of a set).
  AddHeaderQueue(Operation& op, Archive& target);

  // The data path whose packed output the queue follows, and the volume switch whose room
  // the headers use (null without volumes). Both are set before the first entry.
  void Attach(CodecIO& io, VolumeSwitcher* volumes);

  bool Full() const { return Entries.size() >= CAPACITY; }
  bool Empty() const { return Entries.empty(); }

  // Queues the header of an entry whose data comes next. Its header size is fixed here
  // (the header written later must fill exactly this room). For an entry whose source is
  // read through CodecIO (not Copied), the source counters are reset and the running
  // checksum and size of the bytes read are kept with it until EndSource.
  PendingEntry& Push(const FileHeaderRecord& header, std::optional<CommentBlock> comment, EntryOrigin origin,
                     std::string diskName = {});

  // The source of the entry queued last is read to its end: what was read.
  PendingFileHeader EndSource();
  // The same for an entry whose source another CodecIO read (a worker's): what it read.
  PendingFileHeader EndSource(const PendingFileHeader& readElsewhere);

  // The running checksum and size of the source CodecIO is reading; null between entries.
  PendingFileHeader* ReadingEntry() { return SourceOpen ? &SourceRunning : nullptr; }

  // PackHeaderQueue: the coded output reaches the next entry, or its data is complete.
  void StartFile() override;
  void FinishFile() override;
  void BlockEncoded() override;

  // VolumeHeaderQueue: the entry whose packed data is being written.
  QueuedFileHeader* CurrentEntry() override { return Current; }

  // The entry FinishFile wrote last.
  const std::optional<WrittenEntry>& LastWritten() const { return Last; }

 private:
  void WriteHeader(PendingEntry& entry);

  Operation& Op;
  Archive& Target;
  CodecIO* Io = nullptr;
  VolumeSwitcher* Volumes = nullptr;
  // A deque keeps the addresses of its entries while entries come and go at its ends.
  std::deque<PendingEntry> Entries;
  PendingEntry* Current = nullptr;
  // The entry queued last while its source is read (null once its header is written:
  // the compressor may code a file's end before its reader hears of it), and what was
  // read of that source.
  PendingEntry* Reading = nullptr;
  bool SourceOpen = false;
  PendingFileHeader SourceRunning;
  std::optional<WrittenEntry> Last;
};

}  // namespace qob
