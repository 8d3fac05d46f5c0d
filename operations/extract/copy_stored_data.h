#pragma once
// The "decoder" of stored entries: their packed bytes are the file's bytes.

#include <cstdint>

#include "codec/io/codec_io.h"

namespace qob {

// Moves the current entry's packed data through io to its output: everything io
// delivers is read (so that a part split over volumes is read to its end and its
// checksum can be compared), and no more than unpackedSize bytes are written, since
// encrypted data carries padding up to whole cipher blocks.
void CopyStoredData(CodecIO& io, std::int64_t unpackedSize);

}  // namespace qob
