#include "codec/io/codec_io.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "codec/checksum/checksum16.h"
#include "core/file/file.h"
#include "core/operation/file_header_record.h"
#include "core/operation/operation.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Encrypted output is staged here so that the caller's buffer is neither changed nor
// read past its end when the last block is padded. A multiple of the block size.
constexpr std::size_t ENCRYPT_STAGE_SIZE = 8192;
static_assert(ENCRYPT_STAGE_SIZE % CIPHER_BLOCK_SIZE == 0);

std::size_t RoundUpToBlock(std::size_t count) {
  return (count + CIPHER_BLOCK_SIZE - 1) / CIPHER_BLOCK_SIZE * CIPHER_BLOCK_SIZE;
}

// Entries of version 15 and below were packed with the older method.
constexpr std::uint8_t LAST_OLDER_METHOD_VERSION = 15;

}  // namespace

EntryCodecFacts CodecFactsOf(const FileHeaderRecord& header) {
  return {(header.Flags & FLAG_CONTINUES_IN_NEXT_VOLUME) != 0, header.UnpVer > LAST_OLDER_METHOD_VERSION,
          header.UnpSize};
}

CodecIO::CodecIO(Operation& op, CodecOwner* owner) : Op(op), Owner(owner) {}

CodecIO::~CodecIO() = default;

void CodecIO::SetFiles(File* source, File* destination) {
  if (source != nullptr) Source = source;
  if (destination != nullptr) Destination = destination;
}

void CodecIO::SetPackedSize(std::int64_t size) {
  PackedLeft = size;
}

void CodecIO::CheckUserBreak() {
  if (!OffOperationThread) {
    Op.CheckUserBreak();
  } else if (Op.UserBreakRequested() ||
             (Abandoned != nullptr && Abandoned->load(std::memory_order_relaxed))) {
    throw OperationStopped(EXIT_USER_BREAK);
  }
}

// File::Read reports a failure to the user and stops the operation, which only the
// operation's thread may do.
std::size_t CodecIO::ReadSourceOffThread(std::uint8_t* buffer, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(Source->Descriptor(), buffer + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SourceReadFailed{errno};
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void CodecIO::SetEncryption(int method, std::string_view password) {
  if (password.size() > MAX_PASSWORD_LENGTH) {
    Op.Report(LoadText(TXT_PASSWORD_TOO_LONG));
    Op.StopOperation(EXIT_USER_ERROR);
  }
  if (password.empty() || method == CIPHER_NONE) {
    Method = CIPHER_NONE;
    return;
  }
  // Versions 20 and 26 differ only in the header's 64-bit sizes; both carry block-cipher
  // data. Taking the version itself as the method would leave version-26 data enciphered.
  Method = method >= CIPHER_BLOCK20 ? CIPHER_BLOCK20 : method;
  Cipher.SetKey(password);
}

void CodecIO::SetBuiltInEncryption(int method) {
  if (method == CIPHER_OLD15) {
    Cipher.SetFixedKey15();
  } else if (method == CIPHER_OLD13) {
    Cipher.SetFixedKey13();
  } else {
    throw std::invalid_argument("built-in keys exist only for the stream ciphers 13 and 15");
  }
  Method = method;
}

void CodecIO::AttachSourceDecoder(std::nullptr_t) {
  PullDecoder.reset();
  ChunkCount = 0;
}

void CodecIO::SetSourceMemory(std::span<const std::uint8_t> block) {
  SourceMemory = block;
  SourceInMemory = !block.empty();
}

void CodecIO::SetOutputMemory(std::span<std::uint8_t> block) {
  OutputMemory = block;
  OutputToMemory = !block.empty();
  OutputOverflow = false;
}

void CodecIO::ResetChecksums() {
  UnpackedChecksum = ChecksumStart(OldFormatSource);
  SourceChecksum = ChecksumStart(OldFormatDestination);
  PackedChecksum = CRC32_START;
}

std::uint32_t CodecIO::StoredUnpackedChecksum() const {
  return OldFormatSource ? UnpackedChecksum : ~UnpackedChecksum;
}

std::uint32_t CodecIO::UpdateChecksum(std::uint32_t checksum, bool oldFormat, const std::uint8_t* data,
                                      std::size_t size) const {
  if (oldFormat) return Checksum16Update(static_cast<std::uint16_t>(checksum), data, size);
  return Crc32Update(checksum, data, size);
}

int CodecIO::ReadPacked(std::uint8_t* buffer, int count) {
  std::size_t total = 0;
  bool failed = false;
  while (count > 0) {
    std::size_t n = static_cast<std::size_t>(std::clamp<std::int64_t>(PackedLeft, 0, count));
    if (Source == nullptr || !Source->IsOpen()) {
      failed = true;
      break;
    }
    std::size_t got = n > 0 ? Source->Read(buffer + total, n) : 0;
    if (Entry.ContinuesInNextVolume) PackedChecksum = Crc32Update(PackedChecksum, buffer + total, got);
    PackedRead += static_cast<std::int64_t>(got);
    total += got;
    PackedLeft -= static_cast<std::int64_t>(got);
    count -= static_cast<int>(got);

    // A short read in the middle of a part means the volume is cut: the data ends here.
    if (Owner == nullptr || !VolumeReading || PackedLeft != 0) break;
    if (!Owner->ContinueInNextVolume(*this)) {
      failed = true;
      break;
    }
  }
  if (!failed) DecryptRead(buffer, total);
  CheckUserBreak();
  return failed ? -1 : static_cast<int>(total);
}

void CodecIO::DecryptRead(std::uint8_t* buffer, std::size_t total) {
  if (Method == CIPHER_BLOCK20) {
    std::size_t whole = total / CIPHER_BLOCK_SIZE * CIPHER_BLOCK_SIZE;
    for (std::size_t at = 0; at < whole; at += CIPHER_BLOCK_SIZE) Cipher.DecryptBlock(buffer + at);
    // Encrypted data is whole blocks, so a tail only comes from cut data. It is decrypted
    // as a block of its own without touching the caller's buffer beyond what was read.
    if (std::size_t tail = total - whole; tail > 0) {
      std::array<std::uint8_t, CIPHER_BLOCK_SIZE> block{};
      std::memcpy(block.data(), buffer + whole, tail);
      Cipher.DecryptBlock(block.data());
      std::memcpy(buffer + whole, block.data(), tail);
    }
  } else if (Method == CIPHER_OLD13 || Method == CIPHER_OLD15) {
    Cipher.DecryptStream(buffer, total, Method);
  }
}

void CodecIO::WriteUnpacked(const std::uint8_t* buffer, std::size_t count) {
  LastOutput = std::span<const std::uint8_t>(buffer, count);

  if (PullDecoder) {
    // The decoder flushes at most two chunks (up to the window's end, then from its
    // start) before it returns; a third would mean it did not stop when suspended.
    if (ChunkCount >= Chunks.size()) throw std::logic_error("the source decoder did not stop when suspended");
    Chunks[ChunkCount++] = LastOutput;
    PullDecoder->SetSuspended(true);
    // The chunks are the compressor's input; the destination is the archive it writes,
    // so decoded bytes must not go there.
  } else if (OutputToMemory) {
    std::size_t fits = std::min(count, OutputMemory.size());
    if (fits < count) OutputOverflow = true;
    std::memcpy(OutputMemory.data(), buffer, fits);
    OutputMemory = OutputMemory.subspan(fits);
  } else if (!TestMode && count > 0) {
    if (Destination == nullptr) throw std::logic_error("decoded data without an output file");
    Destination->Write(buffer, count);
  }

  UnpackedWritten += static_cast<std::int64_t>(count);
  if (!SkipUnpackedChecksum)
    UnpackedChecksum = UpdateChecksum(UnpackedChecksum, OldFormatSource, buffer, count);

  if (ShowProgress && !PullDecoder) Op.Progress().SetFile(UnpackedWritten, Entry.UnpackedSize);
  CheckUserBreak();
}

std::uint32_t CodecIO::TakeWaitingChunks(std::uint8_t* buffer, std::uint32_t count) {
  for (std::uint32_t slot = 0; slot < ChunkCount; ++slot) {
    auto& chunk = Chunks[slot];
    if (chunk.empty()) continue;
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(count, chunk.size()));
    std::memcpy(buffer, chunk.data(), n);
    chunk = chunk.subspan(n);
    return n;
  }
  return 0;
}

std::uint32_t CodecIO::PullFromDecoder(std::uint8_t* buffer, std::uint32_t count) {
  for (;;) {
    if (std::uint32_t taken = TakeWaitingChunks(buffer, count); taken > 0) return taken;
    if (PullDecoder->IsFinished()) return 0;
    ChunkCount = 0;
    SkipUnpackedChecksum = true;
    bool solid = Owner != nullptr && Owner->RepackSolid();
    PullDecoder->Decode(Entry.CurrentFormat, solid);
    // A decoder that returns without output and without finishing (its input failed)
    // would be resumed forever; its data ends here instead.
    if (ChunkCount == 0) return 0;
  }
}

std::uint32_t CodecIO::ReadSource(std::uint8_t* buffer, std::uint32_t requested) {
  const std::uint32_t count = std::min(requested, SourceLimit);
  // The compressor looks a few bytes past the data it was given. Zeros there, as in a
  // new compressor's window, make its choices depend on the file alone and not on the
  // file it packed before: an entry packs to the same bytes whichever compressor, on
  // whichever thread, packed the entries before it.
  const auto zeroRest = [&](std::uint32_t delivered) {
    std::memset(buffer + delivered, 0, requested - delivered);
    return delivered;
  };
  if (count == 0) return zeroRest(0);

  std::uint32_t result = 0;
  if (PullDecoder) {
    result = PullFromDecoder(buffer, count);
  } else if (SourceInMemory) {
    result = static_cast<std::uint32_t>(std::min<std::size_t>(count, SourceMemory.size()));
    std::memcpy(buffer, SourceMemory.data(), result);
    SourceMemory = SourceMemory.subspan(result);
  } else if (Source != nullptr && Source->IsOpen()) {
    result = static_cast<std::uint32_t>(OffOperationThread ? ReadSourceOffThread(buffer, count)
                                                           : Source->Read(buffer, count));
  }

  if (SourceLimit != NO_SOURCE_LIMIT) SourceLimit -= result;
  SourceRead += result;
  SourceChecksum = UpdateChecksum(SourceChecksum, OldFormatDestination, buffer, result);

  if (Owner != nullptr) {
    if (PendingFileHeader* pending = Owner->CurrentPendingHeader()) {
      pending->FileCRC = SourceChecksum;
      pending->UnpSize += result;
    }
  }
  if (ShowProgress) {
    if (!OffOperationThread)
      Op.Progress().SetFile(SourceRead, RunTotal);
    else if (WorkerFile != nullptr)
      Op.Progress().CountWorkerFile(*WorkerFile, SourceRead, RunTotal);
    Op.Progress().AddOverallDone(result);
  }
  CheckUserBreak();
  return zeroRest(result);
}

void CodecIO::WritePacked(const std::uint8_t* buffer, std::size_t count) {
  if (Method == CIPHER_BLOCK20) {
    std::array<std::uint8_t, ENCRYPT_STAGE_SIZE> stage;
    for (std::size_t done = 0; done < count;) {
      std::size_t piece = std::min(count - done, stage.size());
      std::size_t padded = RoundUpToBlock(piece);
      std::memcpy(stage.data(), buffer + done, piece);
      std::memset(stage.data() + piece, 0, padded - piece);
      for (std::size_t at = 0; at < padded; at += CIPHER_BLOCK_SIZE) Cipher.EncryptBlock(stage.data() + at);
      Op.Progress().AddPackedOutput(static_cast<std::int64_t>(padded));
      Sink != nullptr ? Sink->TakePacked(stage.data(), padded) : TakePacked(stage.data(), padded);
      done += piece;
    }
  } else {
    Op.Progress().AddPackedOutput(static_cast<std::int64_t>(count));
    Sink != nullptr ? Sink->TakePacked(buffer, count) : TakePacked(buffer, count);
  }
  CheckUserBreak();
}

void CodecIO::TakePacked(const std::uint8_t* data, std::size_t count) {
  const bool volumes = VolumeWriting && Owner != nullptr;
  while (count > 0) {
    std::size_t n = count;
    bool full = false;
    if (volumes) {
      std::int64_t room = std::max<std::int64_t>(Owner->VolumeRoom(), 0);
      if (room < static_cast<std::int64_t>(count)) {
        n = static_cast<std::size_t>(room);
        full = true;
      }
    }
    if (n > 0) {
      if (Destination == nullptr) throw std::logic_error("packed data without an archive to write");
      Destination->Write(data, n);
    }
    if (volumes) PackedChecksum = Crc32Update(PackedChecksum, data, n);
    PackedWritten += static_cast<std::int64_t>(n);
    if (volumes) {
      if (full) {
        Owner->StartNextVolume(*this);
      } else {
        Owner->UseVolumeRoom(static_cast<std::int64_t>(n));
      }
    }
    data += n;
    count -= n;
  }
}

}  // namespace qob
