#pragma once
// Archive: the File through which a QOB archive is read and rewritten. It recognises an
// archive (also behind a self-extracting module, and in the old 1.x layout), checks the
// archive header, walks the blocks one by one, reads the archive comment, and offers the
// copy operations with which the writers rebuild an archive and put the rebuilt one in
// the old one's place.
//
// Reading: OpenChecked (or File::Open and CheckFormat), SkipArchiveHeader, then
// NextBlock until it returns 0, with SkipBlock to pass over data the caller does not
// read. Every look-ahead is bracketed by a SaveFilePos.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/format/qob_format.h"
#include "core/file/dos_time.h"
#include "core/file/file.h"
#include "core/operation/file_header_record.h"

namespace qob {

// Allowances of RefusesChange.
enum ChangeAllowance : unsigned {
  ALLOW_LOCKED = 0x01,        // a locked archive may be changed
  ALLOW_ANY_VOLUME = 0x02,    // any volume may be changed
  ALLOW_FIRST_VOLUME = 0x04,  // the first volume of a set may be changed
};

// NextBlock: added to the type asked for, subblocks that follow it are returned too.
inline constexpr int WITH_SUBBLOCKS = 0x8000;

// The self-extracting search: one read of this many bytes from offset 7. A marker is
// found only when all its bytes lie inside that read.
inline constexpr std::size_t SFX_SEARCH_BUFFER = 131072;
inline constexpr std::size_t SFX_SEARCH_READ = SFX_SEARCH_BUFFER - 16;

class Archive : public File {
 public:
  explicit Archive(Operation& op);

  // --- Reading ---

  // Recognises the archive at the file's start (the file is open at offset 0) and reads
  // the archive header. A wrong header checksum is reported ("Archive header broken") and
  // fails unless acceptBrokenHeader is set: callers that can go on with a damaged header
  // (extraction, the volume switch) set it.
  bool CheckFormat(bool acceptBrokenHeader);
  // OpenOrStop and CheckFormat(false); an archive that is not recognised is reported
  // ("The archive either in unknown format or damaged") and stops the operation (2).
  void OpenChecked(const std::string& name);

  // Reads the next block whose type is `type` (0 for any block), passing over others.
  // With WITH_SUBBLOCKS added, the subblocks that follow a block of the type asked for
  // are returned as well. A file header asked for is left in FileHeader, its embedded
  // comment in FileComment, and the file is positioned at the start of its packed data.
  // Any other block is left in CurrentBlock with the file positioned at the block's
  // start, so that the caller can read it with its own layout (ReadBlockHeader);
  // FileHeader is then left as it was. Returns the size of the header read; 0 at the end
  // of the archive or where it is broken. A walk that ends before the end of the file (a
  // header that cannot be read, or one cut short) is reported once per archive and
  // raises the exit code to EXIT_CRC: the blocks after it are lost, so the archive is
  // damaged.
  std::size_t NextBlock(int type);
  // True once a walk of this archive has ended before its end (a header that cannot be
  // read, or one cut short): the blocks behind it were not read. A walk that reaches the
  // end of the file just after a block ended cleanly.
  bool WalkEndedEarly() const { return WalkEndReported; }

  // Reads the whole header of a block of the given type at the current position into
  // the matching field: 0 the common header (CurrentBlock), 0x73 the archive header,
  // 0x74 the file header (FileHeader), 0x75 CommentHeader, 0x76 AuthOldHeader,
  // 0x77 SubHeader, 0x78 RecoveryHeader, 0x79 AuthHeader. Returns the bytes read; the
  // field is set only when the header decodes, and HeaderChecksumOk tells whether its
  // checksum matched.
  std::size_t ReadBlockHeader(int type);

  // Writes the marker block (0x72) or the header of the given type from its field; a
  // file header is written with WriteFileHeader. The archive header takes its embedded
  // comment block, when there is one, from `comment`: the encoder derives the header
  // size from what it writes.
  void WriteBlockHeader(int type, const CommentBlock* comment = nullptr);
  // Writes the header of the entry the caller writes, with its working name (the case
  // option applied) and its embedded comment, when there is one, from `comment`, and
  // takes its time as the newest (NoteNewestTime).
  void WriteFileHeader(const FileHeaderRecord& header, const CommentBlock* comment = nullptr);

  // From the end of the fixed archive header to the end of the whole archive header,
  // past an embedded comment.
  void SkipArchiveHeader();
  // To the start of the block after the one read last.
  void SkipBlock();

  // The archive comment, at most `limit` bytes of it; empty when there is none or it
  // cannot be read (broken comments are reported).
  std::string ReadArchiveComment(std::size_t limit);

  // True, after reporting why, when the archive may not be changed: old format, locked
  // (unless ALLOW_LOCKED), or a volume (unless ALLOW_ANY_VOLUME, or ALLOW_FIRST_VOLUME and
  // this is the first volume).
  bool RefusesChange(unsigned allowance);
  // False, after reporting "%s is read-only", when the archive file is read-only.
  bool CheckWritable();

  // --- For the writers ---

  // The first step of every rewrite: the source's self-extracting module (when this
  // archive has none), the marker and the archive header with the source's flags (less
  // the authenticity and recovery bits, plus this archive's locked and solid flags). The
  // archive comment is newComment when given (one without data removes the comment),
  // else the source's. The source may be null for a new archive; its position is kept.
  void CopyHead(Archive* source, const CommentBlock* newComment = nullptr);
  // Copies the source's blocks up to its next file header, which is read and left in
  // the source's FileHeader (and FileComment). A subblock is copied only while
  // keepSubblocks holds (it follows a block that was copied); unknown blocks marked to be
  // dropped are dropped. flushCompressor, when given, runs before each copied block so
  // that the compressor's pending output lands in front of it. False at the source's end.
  bool CopyUntilFile(Archive& source, bool keepSubblocks, const std::function<void()>& flushCompressor = {});
  // Copies the packed data of the source's current file. Its header, with its comment,
  // is written with WriteFileHeader(source.FileHeader, source.FileComment) before it.
  void CopyEntryData(Archive& source);
  // Copies every remaining block and file of the source; true when at least one file
  // was copied.
  bool CopyAllRemaining(Archive& source);

  // Puts this complete work archive in the old archive's place: the archive time as the
  // command asks, then fsync and one rename over the old archive. Across file systems the
  // copy goes to a temporary name beside the old archive first, is flushed, and is then
  // renamed over it. The old archive is never removed before its replacement is
  // complete: any failure leaves it intact, is reported and stops the operation (6).
  void ReplaceOldArchive(Archive& old);
  // Gives this finished work archive of a new archive the name `target`, which must still
  // be free: flushed, closed (with the latest-file time when asked) and renamed without
  // replacing anything. A file that another process put under the name meanwhile stays;
  // "%s was created by another process meanwhile" is reported, the work file deleted, and
  // the operation stops with the locked code (4), since its archive was not made.
  // With `replace` the name may stand for a file already: one the user agreed to
  // overwrite, which stays until its replacement is complete.
  void PlaceNewArchive(const std::string& target, bool replace = false);
  // Writes MainHeader's 13 fixed bytes again in their place (behind the marker and any
  // self-extracting module), after a finishing block changed its flags or the position
  // of the authenticity block; an embedded comment stays where it is.
  void RewriteArchiveHeader();
  // Finishes a volume: the archive time with the latest-time option, then closes.
  void CloseVolume();
  // Takes the entry's time as the newest time when it is later and the entry is not a
  // folder.
  void NoteNewestTime(const FileHeaderRecord& header);

  // --- State ---

  ArchiveHeader MainHeader;
  OldArchiveHeader OldMainHeader;
  BlockHeader CurrentBlock;
  CommentBlock CommentHeader;
  RecoveryBlock RecoveryHeader;
  AuthOldBlock AuthOldHeader;
  AuthBlock AuthHeader;
  SubBlock SubHeader;
  // The file header read last, and its embedded comment: the entry in hand of the walk,
  // which belongs to this archive so that two archives of one operation are read side
  // by side.
  FileHeaderRecord FileHeader;
  std::optional<CommentBlock> FileComment;
  bool HeaderChecksumOk = true;             // of the header read last

  // A new archive or volume written under a work name: the name it takes when complete
  // (empty when the file has its own name already), whether that name may replace a file
  // the user agreed to overwrite, and whether it is the first volume of an update, which
  // takes the old archive's place only once the whole set is complete.
  std::string FinalName;
  bool ReplacesFinalName = false;
  bool ReplacesOldArchive = false;
  // The name the file has, or will have, in its volume set.
  const std::string& SetName() const { return FinalName.empty() ? Name() : FinalName; }

  DosTime NewestTime = 0;
  std::uint8_t LastAskedType = 0;
  std::int64_t CurrentBlockPos = 0;
  std::int64_t NextBlockPos = 0;
  std::uint32_t SfxSize = 0;

  bool OldFormat = false;
  bool Solid = false;
  bool Volume = false;
  bool HasComment = false;
  bool Locked = false;
  bool HasAuthData = false;
  bool NotFirstVolume = false;
  bool HasRecoveryRecord = false;
  bool BrokenFileHeader = false;

 private:
  bool FindSignature();
  bool ReadArchiveHeader(bool acceptBrokenHeader);
  std::size_t ReadHeaderBytes(HeaderSizeField sizeField);
  bool DecodeFileHeaderBytes(FileHeaderRecord& record);
  std::size_t WalkTo(int type, FileHeaderRecord& fileHeader);
  void FinishFileHeader(FileHeaderRecord record, FileHeaderRecord& fileHeader);
  void ReportUnexpectedEnd();
  void ReportBrokenHeader();
  void ReportWalkEnd(const std::string& text);
  void ReportAboutArchive(const std::string& text);
  std::optional<CommentBlock> SourceComment(Archive& source);
  void WriteBytes(const std::optional<std::vector<std::uint8_t>>& bytes);

  // The bytes of the header read last.
  std::vector<std::uint8_t> HeaderBytes;
  // The header read last decoded into its field.
  bool HeaderDecoded = false;
  bool WalkEndReported = false;
  // A look-ahead of CheckFormat: it reports nothing and notes no times.
  bool LookingAhead = false;
};

}  // namespace qob
