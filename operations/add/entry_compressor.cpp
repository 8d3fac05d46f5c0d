#include "operations/add/entry_compressor.h"

#include "archive/format/block_constants.h"
#include "codec/cipher/cipher_state.h"
#include "core/operation/operation.h"

namespace qob {

AudioOption AudioOptionOf(int multimedia) {
  switch (multimedia) {
    case MULTIMEDIA_AUTO:
      return AudioOption::Auto;
    case MULTIMEDIA_FORCED:
      return AudioOption::Forced;
    default:
      return AudioOption::Off;
  }
}

EntryCompressor::EntryCompressor(Operation& op, std::uint32_t dictionary, AudioOption audio)
    : Op(op), Io(op), Packer(dictionary, Io) {
  Packer.SetAudioOption(audio);
}

PendingFileHeader EntryCompressor::Compress(const FileHeaderRecord& header, File& source, std::int64_t size,
                                            int methodIndex, PackedSink& packed) {
  Io.SetFiles(&source, nullptr);
  Io.SetPackedSink(&packed);
  Io.RunTotal = size;
  Io.SetSourceLimit((header.Flags & LHD_LARGE) ? NO_SOURCE_LIMIT : SMALL_HEADER_READ_LIMIT);
  Io.SourceChecksum = CRC32_START;
  Io.SourceRead = 0;
  // The key is set up afresh for each entry, as the live path does when the entry's data
  // starts: the same entry enciphers the same way on every thread.
  Io.SetEncryption((header.Flags & LHD_PASSWORD) ? CIPHER_BLOCK20 : CIPHER_NONE, Op.Cmd.Password);
  // A worker goes on to the next entry after one that a stop or a failing spill ended
  // half way: that entry's tail must not open this entry's data.
  Packer.Abandon();
  Packer.CompressFile(false, methodIndex);
  Packer.Flush();
  return {Io.SourceChecksum, Io.SourceRead};
}

}  // namespace qob
