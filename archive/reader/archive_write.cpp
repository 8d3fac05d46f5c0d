// Writing headers and copying an archive's blocks into a rebuilt one.

#include <cerrno>

#include "archive/reader/archive.h"
#include "core/bytes/little_endian.h"
#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

void Archive::WriteBytes(const std::optional<std::vector<std::uint8_t>>& bytes) {
  if (!bytes) {
    // Every field that could overflow a header's 16-bit size is limited long before a
    // header is written; a header that still does not fit must not be written cut.
    errno = EOVERFLOW;
    OperationRef.RaiseError(ErrorKind::Write, EXIT_WRITE);
  }
  Write(bytes->data(), bytes->size());
}

void Archive::WriteBlockHeader(int type, const CommentBlock* comment) {
  switch (type) {
    case BLOCK_MARKER:
      Write(MARKER_BLOCK.data(), MARKER_BLOCK.size());
      break;
    case BLOCK_ARCHIVE:
      WriteBytes(EncodeArchiveHeader(MainHeader, comment));
      break;
    case BLOCK_COMMENT:
      WriteBytes(EncodeCommentBlock(CommentHeader));
      break;
    case BLOCK_AUTH_OLD:
      WriteBytes(EncodeAuthOldBlock(AuthOldHeader));
      break;
    case BLOCK_SUBBLOCK:
      WriteBytes(EncodeSubBlock(SubHeader));
      break;
    case BLOCK_RECOVERY: {
      std::vector<std::uint8_t> bytes = EncodeRecoveryBlock(RecoveryHeader);
      Write(bytes.data(), bytes.size());
      break;
    }
    case BLOCK_AUTH:
      WriteBytes(EncodeAuthBlock(AuthHeader));
      break;
    default:
      break;
  }
}

void Archive::WriteFileHeader(const FileHeaderRecord& header, const CommentBlock* comment) {
  FileHeaderRecord written = header;
  written.StoredName = OperationRef.Cmd.NameInCase(header.WorkingName);
  WriteBytes(EncodeFileHeader(written, comment));
  NoteNewestTime(header);
}

bool Archive::CheckWritable() {
  std::uint32_t attributes = GetFileAttr(Name());
  if (attributes == INVALID_FILE_ATTR || !(attributes & FILE_ATTR_READONLY)) return true;
  OperationRef.Report(Text(TXT_READ_ONLY, {Name()}));
  return false;
}

std::optional<CommentBlock> Archive::SourceComment(Archive& source) {
  if (!source.IsOpen() || !(source.MainHeader.Flags & MHD_COMMENT)) return std::nullopt;
  SaveFilePos savedPosition(source);
  source.Seek(source.SfxSize + MARKER_SIZE, SEEK_FROM_START);
  std::vector<std::uint8_t> bytes(source.MainHeader.HeadSize);
  bytes.resize(source.Read(bytes.data(), bytes.size()));
  CommentBlock comment;
  // A comment that does not decode cannot be carried over intact; it is left behind.
  if (DecodeArchiveComment(bytes, source.MainHeader, comment) != HEADER_OK) return std::nullopt;
  return comment;
}

void Archive::CopyHead(Archive* source, const CommentBlock* newComment) {
  if (source != nullptr && source->SfxSize > 0 && SfxSize == 0) {
    // The caller may already be walking the source's blocks.
    SaveFilePos sourcePosition(*source);
    source->Seek(0, SEEK_FROM_START);
    Seek(0, SEEK_FROM_START);
    CopyData(*source, *this, source->SfxSize);
    SfxSize = source->SfxSize;
  }
  if (source != nullptr) {
    MainHeader.HeadSize = source->MainHeader.HeadSize;
    MainHeader.Flags = source->MainHeader.Flags & ~(MHD_AUTH | MHD_PROTECT);
  }
  if (Locked) MainHeader.Flags |= MHD_LOCK;
  if (Solid) MainHeader.Flags |= MHD_SOLID;
  // The authenticity block of the old archive does not carry over.
  MainHeader.SetAuthPosition(0);

  std::optional<CommentBlock> comment;
  if (newComment != nullptr) {
    if (!newComment->Data.empty()) comment = *newComment;
  } else if (source != nullptr) {
    comment = SourceComment(*source);
  }
  Seek(SfxSize, SEEK_FROM_START);
  WriteBlockHeader(BLOCK_MARKER);
  WriteBlockHeader(BLOCK_ARCHIVE, comment ? &*comment : nullptr);
  HasComment = comment.has_value();
}

bool Archive::CopyUntilFile(Archive& source, bool keepSubblocks,
                            const std::function<void()>& flushCompressor) {
  for (;;) {
    OperationRef.CheckUserBreak();
    if (source.NextBlock(0) == 0) return false;
    const BlockHeader& block = source.CurrentBlock;
    if (block.HeadType == BLOCK_FILE) return source.NextBlock(BLOCK_FILE) > 0;
    bool subblock = block.HeadType == BLOCK_SUBBLOCK;
    if ((subblock && !keepSubblocks) || (!subblock && (block.Flags & SKIP_IF_UNKNOWN))) {
      source.SkipBlock();
      keepSubblocks = false;
      continue;
    }
    if (flushCompressor) flushCompressor();
    // NextBlock left the source at the block's start; the block goes over as it stands.
    CopyData(source, *this, source.NextBlockPos - source.CurrentBlockPos);
    source.SkipBlock();
    keepSubblocks = true;
  }
}

void Archive::CopyEntryData(Archive& source) {
  const FileHeaderRecord& header = source.FileHeader;
  source.Seek(source.NextBlockPos - header.PackSize, SEEK_FROM_START);
  CopyData(source, *this, header.PackSize);
  source.SkipBlock();
}

bool Archive::CopyAllRemaining(Archive& source) {
  bool copied = false;
  while (CopyUntilFile(source, true)) {
    WriteFileHeader(source.FileHeader, source.FileComment ? &*source.FileComment : nullptr);
    CopyEntryData(source);
    copied = true;
  }
  return copied;
}

}  // namespace qob
