/*
 * Compress streams a source through one reusable z_stream in READ_STEP reads, updating the CRC-32
 * and the byte count and passing each block to the sink through Deflate. The stream is made once
 * per packer and reset for each entry, so one packer serves many entries in turn.
 */
#include "formats/zip/zip_deflate_packer.h"

#include <unistd.h>

#include <cerrno>
#include <new>

#include "codec/checksum/crc32.h"
#include "codec/io/codec_io.h"
#include "core/file/file.h"
#include "core/operation/operation.h"
#include "core/operation/operation_stopped.h"

namespace qob {

namespace {

constexpr std::size_t READ_STEP = 1 << 18;
constexpr std::size_t OUTPUT_STEP = 1 << 16;
// libzip's own deflate settings, so that a level packs as libzip packed it.
constexpr int RAW_DEFLATE_WINDOW_BITS = -MAX_WBITS;
constexpr int DEFLATE_MEMORY_LEVEL = MAX_MEM_LEVEL;

}  // namespace

ZipDeflatePacker::ZipDeflatePacker(Operation& op, int level, const std::atomic<bool>* abandoned)
    : Op(op), Abandoned(abandoned), In(READ_STEP), Out(OUTPUT_STEP) {
  if (deflateInit2(&Stream, level, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS, DEFLATE_MEMORY_LEVEL,
                   Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::bad_alloc();
}

ZipDeflatePacker::~ZipDeflatePacker() {
  deflateEnd(&Stream);
}

void ZipDeflatePacker::CheckStop() const {
  if (Op.UserBreakRequested() || (Abandoned != nullptr && Abandoned->load(std::memory_order_relaxed)))
    throw OperationStopped(EXIT_USER_BREAK);
}

// Each pass offers deflate the whole OUTPUT_STEP buffer. A completely filled buffer means more
// output may be pending, so the loop repeats until a pass leaves room, by which point the input is
// consumed (Z_NO_FLUSH) or the stream is finished (Z_FINISH).
void ZipDeflatePacker::Deflate(int flush, PackedSink& packed) {
  do {
    Stream.next_out = Out.data();
    Stream.avail_out = static_cast<uInt>(Out.size());
    deflate(&Stream, flush);  // cannot fail on a stream set up and fed this way
    const std::size_t made = Out.size() - Stream.avail_out;
    if (made > 0) packed.TakePacked(Out.data(), made);
  } while (Stream.avail_out == 0);
}

PendingFileHeader ZipDeflatePacker::Compress(const FileHeaderRecord&, File& source, std::int64_t size, int,
                                             PackedSink& packed) {
  // A stopped entry leaves the stream anywhere: every entry starts a fresh one.
  deflateReset(&Stream);
  PendingFileHeader read;
  std::uint32_t crc = CRC32_START;
  for (;;) {
    // The stop is checked before every read, so a break or an abandoned job stops within one
    // READ_STEP block; the stream is left for the next deflateReset.
    CheckStop();
    const ssize_t got = ::read(source.Descriptor(), In.data(), In.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SourceReadFailed{errno};
    if (got == 0) break;
    const auto count = static_cast<std::size_t>(got);
    crc = Crc32Update(crc, In.data(), count);
    read.UnpSize += got;
    if (Reading != nullptr) Op.Progress().CountWorkerFile(*Reading, read.UnpSize, size);
    Stream.next_in = In.data();
    Stream.avail_in = static_cast<uInt>(count);
    Deflate(Z_NO_FLUSH, packed);
  }
  Deflate(Z_FINISH, packed);
  // The running value is inverted once at the end to give the CRC-32 that libzip stores.
  read.FileCRC = ~crc;
  return read;
}

}  // namespace qob
