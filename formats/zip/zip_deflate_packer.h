#pragma once
// A worker's packer for new ZIP entries: zlib's raw deflate (no zlib header, 32 KB
// window) at one level, with the entry's CRC-32, so that libzip gets data compressed
// already and only writes the container around it. It keeps what libzip itself would
// have written for the level: the same zlib settings (window bits -15, memory level 9,
// default strategy), and the deflated data even where it is larger than the file.
//
// It runs on a worker thread (CompressionPool): it reads its source's descriptor itself,
// counts its reading for the file's bar (the overall bar follows libzip's writing, as
// for every ZIP rewrite), and stops at the user's break or when the pool abandons its
// jobs.

#include <zlib.h>

#include <atomic>
#include <vector>

#include "operations/add/entry_packer.h"

namespace qob {

class Operation;

class ZipDeflatePacker final : public EntryPacker {
 public:
  ZipDeflatePacker(Operation& op, int level, const std::atomic<bool>* abandoned);
  ~ZipDeflatePacker() override;
  ZipDeflatePacker(const ZipDeflatePacker&) = delete;
  ZipDeflatePacker& operator=(const ZipDeflatePacker&) = delete;

  void CountReadingIn(ProgressCounters::WorkerFile* file) override { Reading = file; }
  PendingFileHeader Compress(const FileHeaderRecord& header, File& source, std::int64_t size, int methodIndex,
                             PackedSink& packed) override;

 private:
  void CheckStop() const;
  void Deflate(int flush, PackedSink& packed);

  Operation& Op;
  const std::atomic<bool>* Abandoned;
  ProgressCounters::WorkerFile* Reading = nullptr;
  z_stream Stream{};
  std::vector<std::uint8_t> In;
  std::vector<std::uint8_t> Out;
};

}  // namespace qob
