/*
 * Decodes an old solid archive's stream in order, so that its entries can be skipped, repacked or
 * followed by new files. DecodeThrough test-decodes entries without output and checks each CRC.
 * RepackEntry decodes one entry straight into the writer's compressor, while the header queue
 * holds the entry's new header. HandOverToCompressor moves the decoder's state into that
 * compressor. All three share DecodedUpTo, which never moves back, so a position behind it is not
 * decoded again; AllSolid and AnyDecoded carry the solid flag from one entry to the next.
 */
#include "operations/add/solid_decoding.h"

#include <algorithm>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "codec/cipher/cipher_state.h"
#include "codec/common/stream_handover.h"
#include "core/file/file_attributes.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/add/entry_header.h"
#include "operations/add/old_entries.h"
#include "operations/add/rewrite_codec.h"

namespace qob {

namespace {

// Entries whose UnpVer lies outside 13..26, inclusive, stop the operation in
// CheckEntryForDecoding.
constexpr std::uint8_t MIN_DECODED_VERSION = 13;
constexpr std::uint8_t MAX_DECODED_VERSION = 26;

// Entries that put nothing into the solid stream: folders, Windows volume labels and stored
// entries. Decoding skips them, and repacking copies them as they are.
bool HasNoStreamData(const FileHeaderRecord& header) {
  // Only Windows attributes have a volume-label bit; a Unix mode has group execute there.
  const bool label =
      AttributeKindOf(header.HostOS) == AttributeKind::Windows && (header.FileAttr & FILE_ATTR_VOLUME_LABEL);
  return IsFolderEntry(header.Flags) || label || header.Method == METHOD_STORE;
}

}  // namespace

void CheckEntryForDecoding(Operation& op, const FileHeaderRecord& header) {
  // Encryption is checked before the version, so an encrypted entry of an unknown version reports
  // the encryption and stops with 7.
  if (header.Flags & LHD_PASSWORD) {
    op.ReportForArchive(Text(TXT_CANNOT_MODIFY_ENCRYPTED_SOLID, {header.WorkingName}));
    op.StopOperation(EXIT_USER_ERROR);
  }
  if (header.UnpVer < MIN_DECODED_VERSION || header.UnpVer > MAX_DECODED_VERSION) {
    op.ReportForArchive(Text(TXT_UNKNOWN_METHOD_ABORTED, {header.WorkingName}));
    op.StopOperation(EXIT_FATAL);
  }
}

void StopOnBrokenEntry(Operation& op, const std::string& entryName) {
  op.ReportForArchive(Text(TXT_CRC_FAILED, {entryName}));
  op.StopOperation(EXIT_CRC);
}

SolidDecoding::SolidDecoding(RewriteCodec& codec, Archive& old, std::int64_t firstBlock)
    : Codec(codec), Old(old), DecodedUpTo(firstBlock) {
  // A window of its own until appending attaches the compressor's (made here, not with
  // the codec: only an old solid stream is ever decoded).
  Codec.Decoder.AttachWindow(nullptr);
}

void SolidDecoding::ShowAnalyzing(const std::string& name) {
  // Only a change of name is shown, so repeated calls for the same entry show it once.
  if (name == LastAnalyzed) return;
  LastAnalyzed = name;
  ShowFileAction(Codec.Op, name, false, false, true);
}

bool SolidDecoding::ContinuesStream(const FileHeaderRecord& header) {
  bool solid = AllSolid;
  // Example: in a fresh decoding a version-15 entry comes first. AnyDecoded is false, so it starts
  // a stream, and AllSolid becomes true; every later entry, of either format, then continues it. A
  // newer-format entry decoded before that continues the stream only with LHD_SOLID.
  if (header.UnpVer <= UNPACK_VERSION_15) {
    // Old-format entries carry no solid flag: in a solid archive each continues the one
    // before it.
    solid = solid || AnyDecoded;
    AllSolid = true;
  } else {
    solid = solid || (header.Flags & LHD_SOLID);
  }
  AnyDecoded = true;
  return solid;
}

void SolidDecoding::DecodeThrough(std::int64_t target) {
  Operation& op = Codec.Op;
  CodecIO& io = Codec.Io;
  // The walk restarts where the last one stopped, so each old entry is decoded once.
  Old.Seek(DecodedUpTo, SEEK_FROM_START);
  while (Old.Tell() < target) {
    op.CheckUserBreak();
    const std::int64_t blockStart = Old.Tell();
    // NextBlock(0) reads a block of any type; 0 means nothing more could be read, which ends the
    // walk.
    if (Old.NextBlock(0) == 0) break;
    if (Old.CurrentBlock.HeadType != BLOCK_FILE) {
      Old.SkipBlock();
      continue;
    }
    // Reads the same block again as a file entry, which fills Old.FileHeader.
    Old.Seek(blockStart, SEEK_FROM_START);
    if (Old.NextBlock(BLOCK_FILE) == 0) break;
    const FileHeaderRecord& header = Old.FileHeader;
    ShowAnalyzing(header.WorkingName);
    if (HasNoStreamData(header)) {
      Old.SkipBlock();
      continue;
    }
    // Checked only for entries with stream data, so a stored encrypted entry passes.
    CheckEntryForDecoding(op, header);

    // Test mode with no output file: the decoder only counts and checksums what it produces, and
    // the counters start fresh for this entry.
    io.AttachSourceDecoder(nullptr);
    io.SetEntry(CodecFactsOf(header));
    io.SetTestMode(true);
    io.SetSkipUnpackedChecksum(false);
    io.UnpackedWritten = 0;
    io.PackedRead = 0;
    io.UnpackedChecksum = CRC32_START;
    io.SetPackedSize(header.PackSize);
    io.SetFiles(&Old, nullptr);
    io.SetEncryption(CIPHER_NONE, {});
    Codec.Decoder.SetUnpackedSize(header.UnpSize);
    const bool currentFormat = header.UnpVer > UNPACK_VERSION_15;
    // The solid flag comes from ContinuesStream, which also updates AnyDecoded and AllSolid for
    // the entries after this one.
    Codec.Decoder.Decode(currentFormat, ContinuesStream(header));
    io.SetTestMode(false);
    // The running checksum starts at CRC32_START and is complemented before it is compared with
    // the stored CRC; a wrong size or CRC stops the operation with 3.
    if (io.UnpackedWritten != header.UnpSize || ~io.UnpackedChecksum != header.FileCRC)
      StopOnBrokenEntry(op, header.WorkingName);
    Old.SkipBlock();
  }
  // The max keeps DecodedUpTo from moving back when target lies behind it; the seek leaves the old
  // archive at target either way.
  DecodedUpTo = std::max(DecodedUpTo, target);
  Old.Seek(target, SEEK_FROM_START);
}

void SolidDecoding::RepackEntry(std::int64_t position) {
  Operation& op = Codec.Op;
  CodecIO& io = Codec.Io;
  DecodeThrough(position);
  if (Old.NextBlock(BLOCK_FILE) == 0 || Old.CurrentBlockPos != position) {
    // The walk of the old archive found an entry here.
    StopOnBrokenEntry(op, Old.FileHeader.WorkingName);
  }
  const FileHeaderRecord old = Old.FileHeader;
  const std::int64_t next = Old.NextBlockPos;
  ShowFileAction(op, old.WorkingName, false, true, false);
  CheckEntryForDecoding(op, old);
  // Copied raw; the decoder's position moves past the entry without decoding it.
  if (HasNoStreamData(old)) {
    CopyOldEntry(Codec, Old, position);
    DecodedUpTo = next;
    return;
  }

  FileHeaderRecord header = old;
  // The split flags go because the new archive splits its own volumes. The dictionary bits become
  // the compressor's, and LHD_SOLID is set only when this entry continues the compressor's stream.
  header.Flags &= ~(LHD_SOLID | LHD_SPLIT_BEFORE | LHD_SPLIT_AFTER | LHD_DICT_MASK);
  header.Flags |= DictionaryFlags(Codec.Dictionary);
  if (Codec.Continuation) header.Flags |= LHD_SOLID;
  header.PackSize = 0;
  // The large version is used when the old entry already had it or its size needs it, and the flag
  // is then set to match.
  header.UnpVer =
      (header.Flags & LHD_LARGE) || NeedsLargeHeader(header.UnpSize) ? UNPACK_VERSION_LARGE : UNPACK_VERSION;
  if (header.UnpVer == UNPACK_VERSION_LARGE) header.Flags |= LHD_LARGE;
  // Example: an old Method of METHOD_FASTEST gives index 0, METHOD_FASTEST + 2 gives 2, and
  // anything beyond METHOD_FASTEST + 4 gives 4.
  const int methodIndex = std::clamp(old.Method - METHOD_FASTEST, 0, 4);
  Codec.QueueHeader(header, Old.FileComment, EntryOrigin::Repacked);

  // Pull mode: the compressor reads its source out of the decoder, which decodes the old
  // packed data as the compressor asks for it.
  Codec.Owner.SolidContinuation = ContinuesStream(old);
  // The decoder in pull mode decodes the old entry while the new one is written.
  io.SetEntry(CodecFactsOf(old));
  io.SetEncryption(CIPHER_NONE, {});
  io.SetTestMode(false);
  io.SetShowProgress(true);
  io.SetSourceLimit(NO_SOURCE_LIMIT);
  io.SetPackedSize(old.PackSize);
  io.SetFiles(&Old, &Codec.Target);
  io.UnpackedWritten = 0;
  io.PackedRead = 0;
  io.SourceRead = 0;
  io.RunTotal = old.UnpSize;
  Codec.Decoder.SetUnpackedSize(old.UnpSize);
  Codec.Decoder.SetSuspended(false);
  io.AttachSourceDecoder(&Codec.Decoder);
  // The compressor pulls its input out of the decoder; the queue then yields the size and CRC of
  // what it read.
  Codec.Packer().CompressFile(Codec.Continuation, methodIndex);
  const PendingFileHeader read = Codec.Queue.EndSource();
  io.AttachSourceDecoder(nullptr);
  Codec.Decoder.SetSuspended(false);
  io.SetSkipUnpackedChecksum(false);
  // Later repacked entries continue this stream until EndSolidGroup clears the flag.
  Codec.Continuation = true;
  // The size and CRC the compressor read must match the old header; otherwise the operation stops
  // with 3.
  if (read.UnpSize != old.UnpSize || ~read.FileCRC != old.FileCRC) StopOnBrokenEntry(op, old.WorkingName);
  DecodedUpTo = next;
  Old.Seek(next, SEEK_FROM_START);
}

void SolidDecoding::HandOverToCompressor() {
  // With no entry decoded, Continuation stays as it is.
  if (!AnyDecoded) return;
  StreamHandover state;
  Codec.Decoder.ExportState(state);
  Codec.Packer().ImportState(state);
  Codec.Packer().RebuildIndex();
  Codec.Continuation = true;
}

}  // namespace qob
