#pragma once
// The packed bytes of one entry, kept until the archive's writer takes them: in memory
// up to a bound, the rest in a temporary file. The file is made with O_TMPFILE in the
// given folder (the archive's work folder), or created and unlinked at once where the
// file system cannot do that, and in the system temp folder when the given one refuses
// both: it has no name from the moment it exists, so that no path of the operation (a
// stop, a crash, a kill) can leave it behind.
//
// A buffer belongs to one thread at a time: the worker that fills it, then the writer
// that replays it. It reports nothing itself; a failure throws SpillFailed, which the
// writer's thread turns into the operation's message (StopForSpillFailure).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "codec/io/packed_sink.h"
#include "core/file/raw_descriptor.h"

namespace qob {

class Operation;

// The temporary file of a buffer could not be made, written or read back.
struct SpillFailed {
  std::string Folder;  // where the file was to be made (the last folder tried)
  int Error = 0;       // errno
  bool Creating = false;
};

// Reports a failed temporary file for the operation and stops it: the folder it could not
// be made in (2), or the write error with its cause (5). For the writer's thread only.
[[noreturn]] void StopForSpillFailure(Operation& op, const SpillFailed& failure);

class PackedBuffer final : public PackedSink {
 public:
  // memoryBound: bytes kept in memory before the rest spills; spillFolder: where the
  // temporary file goes first (empty: the system temp folder only).
  PackedBuffer(std::size_t memoryBound, std::string spillFolder);
  PackedBuffer(const PackedBuffer&) = delete;
  PackedBuffer& operator=(const PackedBuffer&) = delete;

  void TakePacked(const std::uint8_t* data, std::size_t count) override;

  // Bytes taken since the last Clear.
  std::int64_t Size() const { return static_cast<std::int64_t>(Memory.size()) + Spilled; }
  bool HasSpilled() const { return Spilled > 0; }
  std::size_t MemoryBound() const { return Bound; }

  // Hands every byte taken to sink, in order.
  void ReplayInto(PackedSink& sink) const;
  // Copies up to count bytes from offset on into out, for a writer that pulls the bytes
  // (libzip); the number copied, 0 at the end.
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* out, std::size_t count) const;

  // Empty again, for the next entry; the memory and the temporary file are kept for it.
  void Clear();

 private:
  void Spill(const std::uint8_t* data, std::size_t count);
  void OpenSpillFile();

  const std::size_t Bound;
  const std::string SpillFolder;
  std::vector<std::uint8_t> Memory;
  OwnedDescriptor SpillFile{-1};
  std::int64_t Spilled = 0;
};

}  // namespace qob
