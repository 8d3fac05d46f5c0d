#pragma once
// One non-solid entry's compressor: the compressor, its data path and the entry's
// checksum and counters in an object of their own, writing the entry's final packed
// bytes (enciphered when its header asks) to a sink: straight into the archive's writer
// (RewriteCodec's Io, between BeginFinalEntry and EndFinalEntry), or into a PackedBuffer
// that the writer takes afterwards (WriteBufferedEntry).
//
// Writing into a buffer, nothing here touches the archive or the user interface: an
// EntryCompressor may then run on a worker thread, one entry at a time
// (MoveOffOperationThread). It adds to the operation's overall count and packed output
// (atomics), and polls the stop request without touching the operation: a stop is an
// OperationStopped thrown out of Compress, a failing temporary file a SpillFailed, a
// source that cannot be read a SourceReadFailed, all for the operation's thread to take.
// The password's length is checked on the operation's thread before (it is reported
// when too long).

#include <atomic>
#include <cstdint>

#include "codec/io/codec_io.h"
#include "codec/io/packed_buffer.h"
#include "codec/pack/pack.h"
#include "core/operation/file_header_record.h"
#include "operations/add/entry_packer.h"

namespace qob {

class File;
class Operation;

// A file whose header was made without the 64-bit sizes is read up to the largest size
// such a header holds, however much it grew after the scan.
inline constexpr std::uint32_t SMALL_HEADER_READ_LIMIT = 0xFFFFFFFE;

// The compressor's multimedia option for the command's -mm value (MULTIMEDIA_*).
AudioOption AudioOptionOf(int multimedia);

class EntryCompressor final : public EntryPacker {
 public:
  // dictionary: one the compressor takes (UsableDictionary).
  EntryCompressor(Operation& op, std::uint32_t dictionary, AudioOption audio);
  EntryCompressor(const EntryCompressor&) = delete;
  EntryCompressor& operator=(const EntryCompressor&) = delete;

  // Compress runs on a worker thread from now on (CodecIO::SetOffOperationThread); it
  // stops as at a user break once abandoned is set.
  void MoveOffOperationThread(const std::atomic<bool>* abandoned = nullptr) {
    Io.SetOffOperationThread(true, abandoned);
  }

  // Off the operation's thread: where the entry's reading is counted for the current
  // file's bar (null: nowhere).
  void CountReadingIn(ProgressCounters::WorkerFile* file) override { Io.SetWorkerFile(file); }

  // Compresses source (open, at its start) as a new stream into packed; size is what the scan found (the
  // file's progress is shown against it) and methodIndex the user's method 1..5 less one. Returns what was
  // read: the running checksum and size the header gets.
  PendingFileHeader Compress(const FileHeaderRecord& header, File& source, std::int64_t size, int methodIndex,
                             PackedSink& packed) override;

 private:
  Operation& Op;
  CodecIO Io;
  Pack Packer;
};

}  // namespace qob
