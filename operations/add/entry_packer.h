#pragma once
// What a worker of the CompressionPool does with one entry: reads its source and leaves
// the entry's final packed bytes in a sink. The QOB add packs with its own compressor
// (EntryCompressor), the ZIP engine with raw deflate; the pool schedules either.
//
// A packer runs on one worker thread, one entry at a time. It reports nothing: a stop is
// an OperationStopped, a failing temporary file a SpillFailed, a source that cannot be
// read a SourceReadFailed, all thrown for the writer's thread to take.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "codec/io/codec_owner.h"
#include "codec/io/packed_sink.h"
#include "core/operation/file_header_record.h"
#include "core/operation/progress_counters.h"

namespace qob {

class File;

class EntryPacker {
 public:
  virtual ~EntryPacker() = default;

  // Where the entry's reading is counted for the current file's bar (null: nowhere).
  virtual void CountReadingIn(ProgressCounters::WorkerFile* file) = 0;

  // Packs source (open, at its start) into packed; size is what the scan found (the
  // file's progress is shown against it) and methodIndex the user's method 1..5 less
  // one. Returns what was read: the checksum the entry gets and the size.
  virtual PendingFileHeader Compress(const FileHeaderRecord& header, File& source, std::int64_t size,
                                     int methodIndex, PackedSink& packed) = 0;
};

// Makes one worker's packer, on the writer's thread; the packer stops as at a user break
// once abandoned is set.
using EntryPackerFactory = std::function<std::unique_ptr<EntryPacker>(const std::atomic<bool>* abandoned)>;

}  // namespace qob
