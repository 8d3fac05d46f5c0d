/*
 * Writes a file into the new archive without compressing it. The header is queued, the source is
 * read through CodecIO in 64 KB pieces and written as packed data, and the queue then takes the
 * size and checksum read and finishes the entry. The queue must be empty on entry.
 */
#include "operations/add/store_file.h"

#include <stdexcept>
#include <vector>

#include "archive/format/block_constants.h"
#include "archive/reader/archive.h"
#include "core/file/file.h"
#include "operations/add/rewrite_codec.h"

namespace qob {

namespace {

// Whole 64 KB pieces: a block cipher pads only the last piece of the file.
constexpr std::uint32_t STORE_STEP = 65536;

}  // namespace

PendingFileHeader StoreFile(RewriteCodec& codec, FileHeaderRecord header, File& source) {
  if (!codec.Queue.Empty())
    throw std::logic_error("a file is stored while compressed files wait for their headers");
  header.Method = METHOD_STORE;
  CodecIO& io = codec.Io;
  io.AttachSourceDecoder(nullptr);
  io.SetFiles(&source, &codec.Target);
  codec.QueueHeader(header, std::nullopt, EntryOrigin::DiskFile, source.Name());
  codec.Queue.StartFile();
  std::vector<std::uint8_t> buffer(STORE_STEP);
  for (;;) {
    std::uint32_t filled = 0;
    // ReadSource may return less than asked, so each piece is filled to 65536 bytes unless the
    // source ends.
    while (filled < STORE_STEP) {
      const std::uint32_t got = io.ReadSource(buffer.data() + filled, STORE_STEP - filled);
      if (got == 0) break;
      filled += got;
    }
    if (filled > 0) io.WritePacked(buffer.data(), filled);
    // A short piece means the source has ended. Example: 150000 bytes go out as 65536, 65536 and
    // 18928; an empty file writes nothing.
    if (filled < STORE_STEP) break;
  }
  const PendingFileHeader read = codec.Queue.EndSource();
  codec.Queue.FinishFile();
  codec.Queue.BlockEncoded();
  return read;
}

}  // namespace qob
