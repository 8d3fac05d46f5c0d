#pragma once
// CodecIO moves data between the codec and the files of an operation. On the decoding
// side it delivers an entry's packed bytes (limited to the entry's packed size, across
// volumes, decrypted) and takes the decoded bytes (into the output file, into memory, or
// only checksummed in test mode). On the encoding side it delivers source bytes to the
// compressor (from a file, from memory, or pulled out of a decoder when a solid archive is
// repacked) and writes the packed bytes to the archive (encrypted, split over volumes).
// Every transfer keeps the checksums, byte counters and progress, and checks for a user
// break. One CodecIO serves a whole command, or one worker of it; the caller tells it the
// entry in hand (SetEntry) and resets the checksums and the packed size before each entry.
// Its counters are its own: the overall count is the operation's ProgressCounters.
//
// The packed output has two halves. WritePacked takes the compressor's bytes and makes
// them final (enciphered); they then go to the packed sink when one is set (a buffer the
// archive's writer takes later), else to the archive side: TakePacked, which writes
// final bytes into the archive and splits them over volumes. Only the thread that owns
// the archive calls the archive side; the user-break check and the progress counters
// may be called from any thread.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "codec/checksum/crc32.h"
#include "codec/cipher/cipher_state.h"
#include "codec/io/codec_owner.h"
#include "codec/io/packed_sink.h"
#include "codec/io/source_decoder.h"
#include "codec/pack/pack_io.h"
#include "codec/unpack/unpack_io.h"
#include "core/operation/progress_counters.h"

namespace qob {

class File;
class Operation;
struct FileHeaderRecord;

inline constexpr std::uint32_t NO_SOURCE_LIMIT = 0xFFFFFFFF;

// A source file could not be read on a worker thread: its errno, for the operation's
// thread to report as the read error it reports for its own reads.
struct SourceReadFailed {
  int Error = 0;
};
// File header flag: the entry's data continues in the next volume. Its packed bytes then
// carry a checksum of their own.
inline constexpr std::uint16_t FLAG_CONTINUES_IN_NEXT_VOLUME = 0x02;

// What the data path needs to know of the entry whose data it moves. It is told per
// entry, and again for each part of an entry split over volumes, rather than read from a
// record it shares: two entries in flight each have a CodecIO of their own.
struct EntryCodecFacts {
  bool ContinuesInNextVolume = false;  // the part's packed bytes carry a checksum of their own
  bool CurrentFormat = false;          // a decoder in pull mode decodes the current method
  std::int64_t UnpackedSize = 0;       // what decoding progress is shown against
};
// The facts of a QOB file header: flag 0x02, a version above 15, the unpacked size.
EntryCodecFacts CodecFactsOf(const FileHeaderRecord& header);

class CodecIO final : public UnpackIO, public PackIO, public PackedSink {
 public:
  // The owner may be null: the object then reads and writes one file and never switches
  // volumes.
  explicit CodecIO(Operation& op, CodecOwner* owner = nullptr);
  ~CodecIO() override;
  CodecIO(const CodecIO&) = delete;
  CodecIO& operator=(const CodecIO&) = delete;

  // --- Set-up ---

  // The entry whose data is moved next; for a split entry, the part being read.
  void SetEntry(const EntryCodecFacts& entry) { Entry = entry; }

  // Sets each file that is not null. When decoding, the source is the archive and the
  // destination the output file; when encoding, the source is the file being added and
  // the destination the archive.
  void SetFiles(File* source, File* destination);
  // Packed bytes of the current entry still to read from the current volume.
  void SetPackedSize(std::int64_t size);
  // Decoded bytes are checksummed but not written.
  void SetTestMode(bool on) { TestMode = on; }
  void SetSkipUnpackedChecksum(bool on) { SkipUnpackedChecksum = on; }
  void SetShowProgress(bool on) { ShowProgress = on; }
  // Most bytes ReadSource may still deliver; NO_SOURCE_LIMIT for none.
  void SetSourceLimit(std::uint32_t limit) { SourceLimit = limit; }
  // The final packed bytes go to sink instead of the archive; null goes back to the
  // archive. The sink must outlive its use.
  void SetPackedSink(PackedSink* sink) { Sink = sink; }
  // This object runs on a worker thread: its user-break check only reads the stop
  // request (and abandoned, when given: the writer gave up on the worker's jobs) and
  // throws OperationStopped, leaving the operation's exit code and break flag to the
  // operation's thread, which records the stop when it takes the worker's result. A
  // source that fails to read throws SourceReadFailed instead of reporting, and the
  // current file's progress is left to that thread (workers would mix their files in
  // it) but for the file's own count in the WorkerFile given (SetWorkerFile), which that
  // thread may follow; the overall count is still added to.
  void SetOffOperationThread(bool on, const std::atomic<bool>* abandoned = nullptr) {
    OffOperationThread = on;
    Abandoned = abandoned;
  }
  // Off the operation's thread: where the source's reading is counted (null: nowhere).
  // It must outlive its use.
  void SetWorkerFile(ProgressCounters::WorkerFile* file) { WorkerFile = file; }

  // Selects the cipher of the current entry and keys it from the password. The method is
  // the entry's version when its data is encrypted: 13 and 15 are the older stream
  // ciphers, every version from 20 up the block cipher, 0 none. An empty password means
  // no encryption. A password above 127 bytes is refused with a message and stops the
  // operation with the user error (7).
  void SetEncryption(int method, std::string_view password);
  // The older stream ciphers (13 or 15) with their built-in keys: old archive comments
  // and the authenticity data are enciphered with them.
  void SetBuiltInEncryption(int method);
  int CipherMethod() const { return Method; }

  // Pull mode: the compressor's source bytes come out of this decoder, which must offer
  // SetSuspended(bool), Decode(bool currentFormat, bool solid) and IsFinished(). The
  // decoder must outlive its attachment; attach null to detach it after the file.
  template <class Decoder>
  void AttachSourceDecoder(Decoder* decoder) {
    if (decoder == nullptr) {
      AttachSourceDecoder(nullptr);
      return;
    }
    PullDecoder = std::make_unique<SourceDecoderOf<Decoder>>(*decoder);
    ChunkCount = 0;
  }
  void AttachSourceDecoder(std::nullptr_t);

  // The compressor's source taken from a memory block instead of a file; an empty span
  // goes back to the source file. The block must outlive its use.
  void SetSourceMemory(std::span<const std::uint8_t> block);
  // Decoded bytes copied into a memory block instead of the output file; an empty span
  // goes back to the file. Output beyond the block's room is not copied, and
  // OutputMemoryOverflowed() then tells so.
  void SetOutputMemory(std::span<std::uint8_t> block);
  bool OutputMemoryOverflowed() const { return OutputOverflow; }
  // The block most recently handed to WriteUnpacked; it lives in the decoder's window.
  std::span<const std::uint8_t> GetLastOutput() const { return LastOutput; }

  // --- Checksums ---

  // Start value of a file's checksum: 0 for the 16-bit checksum of old-format archives,
  // the CRC-32 start value otherwise.
  static constexpr std::uint32_t ChecksumStart(bool oldFormat) { return oldFormat ? 0 : CRC32_START; }
  // All three checksums to their start values, by the formats of source and destination.
  void ResetChecksums();
  // The unpacked checksum in the form a file header stores it: the 16-bit checksum as it
  // is for an old-format source, the complement of the running CRC-32 otherwise.
  std::uint32_t StoredUnpackedChecksum() const;

  // --- Data path ---

  // Reads up to count packed bytes of the current entry, continuing in the next volume
  // through the owner, and decrypts them. Returns the bytes delivered, or -1 when the
  // archive is not open or the next volume cannot be opened.
  int ReadPacked(std::uint8_t* buffer, int count) override;
  // Takes a block of decoded bytes.
  void WriteUnpacked(const std::uint8_t* buffer, std::size_t count) override;
  // Delivers up to requested source bytes to the compressor; 0 at the end of the
  // source. The rest of the requested room is zeroed.
  std::uint32_t ReadSource(std::uint8_t* buffer, std::uint32_t requested) override;
  // Takes packed bytes, encrypting them with the block cipher (whose output is whole
  // 16-byte blocks, zero-padded), for the packed sink or the archive.
  void WritePacked(const std::uint8_t* buffer, std::size_t count) override;
  // The archive side: final packed bytes written into the archive and split over
  // volumes. The archive's writer replays a buffered entry through it.
  void TakePacked(const std::uint8_t* data, std::size_t count) override;

  // --- State the caller and the owner read and set directly ---

  bool VolumeWriting = false;         // packed output is split over volumes (needs an owner)
  bool VolumeReading = false;         // packed input may continue in the next volume (needs an owner)
  bool OldFormatSource = false;       // decoding an old-format archive: 16-bit unpacked checksum
  bool OldFormatDestination = false;  // writing an old-format archive: 16-bit source checksum

  std::int64_t RunTotal = 0;  // source bytes of the current run: the file or solid group (progress)
  std::int64_t SourceRead = 0;
  std::int64_t PackedWritten = 0;
  std::int64_t PackedRead = 0;
  std::int64_t UnpackedWritten = 0;

  std::uint32_t SourceChecksum = CRC32_START;
  std::uint32_t UnpackedChecksum = CRC32_START;
  std::uint32_t PackedChecksum = CRC32_START;  // CRC-32 of a volume part's packed bytes

 private:
  void DecryptRead(std::uint8_t* buffer, std::size_t total);
  std::uint32_t TakeWaitingChunks(std::uint8_t* buffer, std::uint32_t count);
  std::uint32_t PullFromDecoder(std::uint8_t* buffer, std::uint32_t count);
  std::uint32_t UpdateChecksum(std::uint32_t checksum, bool oldFormat, const std::uint8_t* data,
                               std::size_t size) const;
  void CheckUserBreak();
  std::size_t ReadSourceOffThread(std::uint8_t* buffer, std::size_t count);

  Operation& Op;
  CodecOwner* Owner;
  EntryCodecFacts Entry;
  PackedSink* Sink = nullptr;

  std::unique_ptr<SourceDecoder> PullDecoder;
  std::array<std::span<const std::uint8_t>, 2> Chunks{};
  std::uint32_t ChunkCount = 0;

  std::span<const std::uint8_t> SourceMemory;
  bool SourceInMemory = false;
  std::span<std::uint8_t> OutputMemory;
  bool OutputToMemory = false;
  bool OutputOverflow = false;
  std::span<const std::uint8_t> LastOutput;

  std::uint32_t SourceLimit = NO_SOURCE_LIMIT;
  std::int64_t PackedLeft = 0;
  bool ShowProgress = true;
  bool OffOperationThread = false;
  const std::atomic<bool>* Abandoned = nullptr;
  ProgressCounters::WorkerFile* WorkerFile = nullptr;
  bool TestMode = false;
  bool SkipUnpackedChecksum = false;
  File* Source = nullptr;
  File* Destination = nullptr;
  CipherState Cipher;
  int Method = CIPHER_NONE;
};

}  // namespace qob
