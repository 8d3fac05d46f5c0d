#pragma once
// Method 0: a file's bytes go into the archive as they are (enciphered with a password),
// through CodecIO, so that they can be split over volumes like packed data.

#include "codec/io/codec_owner.h"
#include "core/operation/file_header_record.h"

namespace qob {

class File;
class RewriteCodec;

// Stores the source file (open, at its start) under header, whose method becomes "0".
// The compressor must have nothing pending. Returns what was read: the header carries
// that size and checksum, whatever the file's size was when it was scanned.
PendingFileHeader StoreFile(RewriteCodec& codec, FileHeaderRecord header, File& source);

}  // namespace qob
