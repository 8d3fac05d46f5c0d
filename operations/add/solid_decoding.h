#pragma once
// Changing a solid archive: every entry of a solid stream depends on the ones before
// it, so the old stream is decoded in order, entry by entry, whatever becomes of each
// entry. Kept entries are repacked into the new stream (the decoder feeding the
// compressor directly), and before new files continue an old stream that is kept as it
// is, the decoder's state is handed to the compressor.

#include <cstdint>
#include <string>

#include "core/operation/file_header_record.h"
#include "core/operation/operation.h"

namespace qob {

class Archive;
class RewriteCodec;

// Stops the operation unless the entry can be decoded here: an encrypted entry of a
// solid archive ("Encrypted file %s. Cannot modify the encrypted solid archive", the
// user error 7), or a version this program does not decode ("Unknown method in %s.
// Operation aborted", 2).
void CheckEntryForDecoding(Operation& op, const FileHeaderRecord& header);

// "CRC failed in %s. File is broken" about the old archive, and the stop with 3.
[[noreturn]] void StopOnBrokenEntry(Operation& op, const std::string& entryName);

class SolidDecoding {
 public:
  // old: the solid archive being changed; firstBlock: the position of its first block
  // after the archive header, where the decoder starts.
  SolidDecoding(RewriteCodec& codec, Archive& old, std::int64_t firstBlock);

  // Decodes the old entries from where the decoder stopped up to the block at target
  // (without output, checking each entry's CRC) and leaves the old archive there.
  // Folders, labels and stored entries are passed over; so are blocks that are not file
  // entries, so that no entry behind them is left out of the stream.
  void DecodeThrough(std::int64_t target);

  // Decodes up to the entry whose header is at position and puts it into the new
  // archive: folders, labels and stored entries as they are; every other entry is
  // decoded straight into the compressor with its own method and compared with its CRC.
  void RepackEntry(std::int64_t position);

  // Hands the decoder's state to the compressor whose window it decoded into, so that
  // the next file continues the old stream. Nothing to hand over when no entry of the
  // stream was decoded: the next file then starts a stream of its own.
  void HandOverToCompressor();

  // The old archive position up to which the decoder has read.
  std::int64_t Position() const { return DecodedUpTo; }

 private:
  void ShowAnalyzing(const std::string& name);
  // The decoder's solid flag for an entry, from its header and the entries before it.
  bool ContinuesStream(const FileHeaderRecord& header);

  RewriteCodec& Codec;
  Archive& Old;
  std::int64_t DecodedUpTo;
  // An old-format entry (version 15) makes every later entry continue the stream.
  bool AllSolid = false;
  bool AnyDecoded = false;
  std::string LastAnalyzed;
};

}  // namespace qob
