#pragma once
// The new ZIP entries that are deflated, packed on worker threads (CompressionPool with
// ZipDeflatePacker) while libzip writes the archive in zip_close.
//
// Each such file gets a libzip source whose data is compressed already (its stat names
// the deflate method, the packed size and the CRC-32), so that libzip copies the bytes
// as they are and only writes the container around them, enciphering them for -p. libzip
// asks for the entries in index order; the source of entry k hands over job k's buffer,
// waiting for it, while the workers run ahead on the entries after it (the pool bounds
// how far and how much memory). Every thread count thus gives the archive one thread
// gives, byte for byte.
//
// A source cannot throw through libzip: what a job threw (a stop, a source that cannot
// be read, a failing temporary file) fails the source, libzip gives up writing, and
// StopForFailure then stops the operation for it on the operation's thread. Destroying
// this object abandons the jobs left: the workers stop at their next read.

#include <zip.h>

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "operations/add/add.h"
#include "operations/add/compression_pool.h"

namespace qob {

class ZipDeflateJobs {
 public:
  // level: the deflate level; spillFolder: where the buffers spill first.
  ZipDeflateJobs(Operation& op, const AddPipeline& pipeline, int level, const std::string& spillFolder);
  ~ZipDeflateJobs();
  ZipDeflateJobs(const ZipDeflateJobs&) = delete;
  ZipDeflateJobs& operator=(const ZipDeflateJobs&) = delete;

  // A source for the file diskName (size as scanned, modified in UTC seconds: the time
  // its entry gets, which the traditional cipher's check byte is made from). Null with
  // errno set when the file does not open.
  zip_source_t* Plan(zip_t* archive, const std::string& diskName, std::int64_t size, std::int64_t modified);
  // The source last planned is entry index of the new archive; one never placed (libzip
  // refused the name) is dropped.
  void Placed(zip_uint64_t index);
  // Starts the first jobs, before libzip begins to write.
  void Begin();
  // After libzip failed to write: stops the operation for what a job threw, if a job
  // failed it.
  void StopForFailure();

 private:
  struct Entry {
    ZipDeflateJobs* Owner = nullptr;
    std::string DiskName;
    std::int64_t Size = 0;
    std::int64_t Modified = 0;
    zip_uint64_t Index = 0;
    bool Placed = false;
    bool Started = false;
    bool HasJob = false;
    JobId Job = 0;
    int OpenError = 0;
    std::optional<CompressedEntry> Packed;  // from the moment it is taken until libzip closes it
    bool Taken = false;
    PendingFileHeader Read;
    std::int64_t PackedSize = 0;
    std::int64_t Position = 0;
    zip_error_t Error;
  };

  static zip_int64_t Callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command);
  zip_int64_t Handle(Entry& entry, void* data, zip_uint64_t length, zip_source_cmd_t command);
  // Starts jobs while the pool has room.
  void Fill();
  // Waits for the entry's job and takes it; false (Failure set) when the job failed.
  bool Take(Entry& entry);

  Operation& Op;
  const int Level;
  std::list<Entry> Entries;   // they must not move: libzip holds their addresses
  std::vector<Entry*> Order;  // placed, in index order (libzip's writing order)
  std::size_t NextStart = 0;
  std::size_t NextTake = 0;
  std::exception_ptr Failure;  // the first a job threw
  // Last: destroyed first, joining the workers before anything they use goes.
  std::unique_ptr<CompressionPool> Pool;
};

}  // namespace qob
