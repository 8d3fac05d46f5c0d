// Recognising an archive and walking its blocks.

#include <array>
#include <tuple>
#include <utility>

#include "archive/reader/archive.h"
#include "core/bytes/little_endian.h"
#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Decodes a header whose layout holds but whose checksum does not match, as if the
// checksum matched, and then puts the stored checksum back: a broken archive header can
// be accepted, and an entry with a broken header is still listed.
template <class Record, class Decoder>
HeaderResult DecodeDespiteChecksum(std::span<const std::uint8_t> bytes, std::size_t coveredEnd, Record& out,
                                   Decoder decode) {
  std::vector<std::uint8_t> patched(bytes.begin(), bytes.end());
  StoreHeaderChecksum(patched, coveredEnd);
  HeaderResult result = decode(std::span<const std::uint8_t>(patched), out);
  if (result == HEADER_OK) out.HeadCRC = LoadLE16(bytes.data());
  return result;
}

}  // namespace

Archive::Archive(Operation& op) : File(op) {
  MainHeader.HeadSize = ARCHIVE_HEADER_SIZE;
}

void Archive::ReportAboutArchive(const std::string& text) {
  // The archive's own name: a rewrite reads one archive while the operation names another.
  std::string saved = std::exchange(OperationRef.CurrentArchiveName, Name());
  OperationRef.ReportForArchive(text);
  OperationRef.CurrentArchiveName = std::move(saved);
}

// An archive whose walk ends before its last block is damaged: what could not be read
// counts as broken data, never as a clean end.
void Archive::ReportUnexpectedEnd() {
  ReportWalkEnd(LoadText(TXT_UNEXPECTED_END));
}

void Archive::ReportBrokenHeader() {
  ReportWalkEnd(Text(TXT_BROKEN_HEADER_AT, {std::to_string(CurrentBlockPos)}));
}

void Archive::ReportWalkEnd(const std::string& text) {
  if (WalkEndReported || LookingAhead) return;
  WalkEndReported = true;
  ReportAboutArchive(text);
  OperationRef.RaiseExitCode(EXIT_CRC);
}

bool Archive::CheckFormat(bool acceptBrokenHeader) {
  OldFormat = Solid = Volume = HasComment = Locked = HasAuthData = NotFirstVolume = HasRecoveryRecord = false;
  BrokenFileHeader = WalkEndReported = false;
  SfxSize = 0;
  CurrentBlockPos = NextBlockPos = 0;

  std::array<std::uint8_t, MARKER_SIZE> start{};
  if (Read(start.data(), start.size()) < start.size()) return false;
  if (IsOldSignature(start)) {
    OldFormat = true;
    Seek(0, SEEK_FROM_START);  // the old archive header begins with the signature
  } else if (!IsMarkerBlock(start) && !FindSignature()) {
    return false;
  }
  if (!ReadArchiveHeader(acceptBrokenHeader)) return false;

  std::uint16_t flags = MainHeader.Flags;
  Volume = flags & MHD_VOLUME;
  Solid = flags & MHD_SOLID;
  HasComment = flags & MHD_COMMENT;
  Locked = flags & MHD_LOCK;
  HasRecoveryRecord = flags & MHD_PROTECT;
  HasAuthData = MainHeader.HasAuthInfo();

  if (Volume) {
    // Whether this is the first volume is told by its first file header, read into a
    // record of its own: the walk's position is put back, FileHeader is not touched.
    SaveFilePos savedPosition(*this);
    auto savedState = std::make_tuple(CurrentBlock, FileComment, CurrentBlockPos, NextBlockPos, LastAskedType,
                                      NewestTime, BrokenFileHeader);
    LookingAhead = true;
    SkipArchiveHeader();
    FileHeaderRecord first;
    if (WalkTo(BLOCK_FILE, first) > 0) NotFirstVolume = first.Flags & LHD_SPLIT_BEFORE;
    LookingAhead = false;
    std::tie(CurrentBlock, FileComment, CurrentBlockPos, NextBlockPos, LastAskedType, NewestTime,
             BrokenFileHeader) = savedState;
  }
  return true;
}

bool Archive::FindSignature() {
  // One read, then every offset is tested in memory: a self-extracting module is
  // searched without a seek per offset.
  std::vector<std::uint8_t> buffer(SFX_SEARCH_BUFFER);
  std::size_t got = Read(buffer.data(), SFX_SEARCH_READ);
  for (std::size_t i = 0; i < got; ++i) {
    std::span<const std::uint8_t> rest(buffer.data() + i, got - i);
    bool old = IsOldSignature(rest);
    if (!old && !IsMarkerBlock(rest)) continue;
    SfxSize = static_cast<std::uint32_t>(MARKER_SIZE + i);
    OldFormat = old;
    // The current format's header follows the marker; the old one includes its signature.
    Seek(SfxSize + (old ? 0 : MARKER_SIZE), SEEK_FROM_START);
    return true;
  }
  return false;
}

bool Archive::ReadArchiveHeader(bool acceptBrokenHeader) {
  ReadBlockHeader(BLOCK_ARCHIVE);
  if (!HeaderDecoded) return false;
  if (OldFormat) {
    MainHeader.Flags = OldMainHeader.Flags & OLD_MHD_KEPT_FLAGS;
    MainHeader.HeadSize = OldMainHeader.HeadSize;
    return true;
  }
  if (!HeaderChecksumOk) {
    ReportAboutArchive(LoadText(TXT_ARCHIVE_HEADER_BROKEN));
    OperationRef.Ui().Sound(1);
    if (!acceptBrokenHeader) return false;
  }
  return true;
}

void Archive::OpenChecked(const std::string& name) {
  OpenOrStop(name);
  if (CheckFormat(false)) return;
  ReportAboutArchive(LoadText(TXT_UNKNOWN_FORMAT));
  OperationRef.StopOperation(EXIT_FATAL);
}

std::size_t Archive::ReadHeaderBytes(HeaderSizeField sizeField) {
  const std::size_t prefixSize = sizeField.PrefixSize;
  HeaderBytes.assign(prefixSize, 0);
  std::size_t got = Read(HeaderBytes.data(), prefixSize);
  if (got < prefixSize) {
    HeaderBytes.resize(got);
    return got;
  }
  std::size_t size = sizeField.In(HeaderBytes);
  if (size > prefixSize) {
    HeaderBytes.resize(size);
    got += Read(HeaderBytes.data() + prefixSize, size - prefixSize);
    HeaderBytes.resize(got);
  }
  return got;
}

bool Archive::DecodeFileHeaderBytes(FileHeaderRecord& record) {
  HeaderResult result = DecodeFileHeader(HeaderBytes, record);
  HeaderChecksumOk = result != HEADER_BAD_CHECKSUM;
  if (result == HEADER_BAD_CHECKSUM) {
    // The decoder reports a wrong checksum only after it found the covered part inside
    // the header.
    std::size_t covered = FileHeaderCoveredEnd(HeaderBytes);
    result = DecodeDespiteChecksum(HeaderBytes, covered, record,
                                   [](std::span<const std::uint8_t> bytes, FileHeaderRecord& out) {
                                     return DecodeFileHeader(bytes, out);
                                   });
  }
  return result == HEADER_OK;
}

std::size_t Archive::ReadBlockHeader(int type) {
  HeaderDecoded = false;
  HeaderChecksumOk = true;
  std::size_t got = 0;
  HeaderResult result = HEADER_BROKEN;

  if (OldFormat && type == BLOCK_ARCHIVE) {
    got = ReadHeaderBytes(OLD_ARCHIVE_HEAD_SIZE_FIELD);
    result = DecodeOldArchiveHeader(HeaderBytes, OldMainHeader);
    // A comment cut short by the end of the file still leaves a usable header.
    HeaderDecoded = result == HEADER_OK || (result == HEADER_TOO_SHORT && got >= OLD_ARCHIVE_HEADER_SIZE);
    return got;
  }
  if (OldFormat && type == BLOCK_FILE) {
    got = ReadHeaderBytes(OLD_FILE_HEAD_SIZE_FIELD);
    FileHeaderRecord record;
    HeaderDecoded = DecodeOldFileHeader(HeaderBytes, record) == HEADER_OK;
    if (HeaderDecoded) {
      FileHeader = std::move(record);
      NoteNewestTime(FileHeader);
    }
    return got;
  }

  got = ReadHeaderBytes(BLOCK_HEAD_SIZE_FIELD);
  switch (type) {
    case 0:
      result = DecodeBlockHeader(HeaderBytes, CurrentBlock);
      break;
    case BLOCK_ARCHIVE: {
      // Only the 13 fixed bytes are needed to go on: an embedded comment cut short by the
      // end of the file is left to the comment reader.
      std::vector<std::uint8_t> bytes = HeaderBytes;
      if (bytes.size() >= ARCHIVE_HEADER_SIZE && bytes.size() < BLOCK_HEAD_SIZE_FIELD.In(bytes))
        bytes.resize(BLOCK_HEAD_SIZE_FIELD.In(bytes), 0);
      result = DecodeArchiveHeader(bytes, MainHeader);
      if (result == HEADER_BAD_CHECKSUM) {
        HeaderChecksumOk = false;
        result = DecodeDespiteChecksum(bytes, ARCHIVE_HEADER_SIZE, MainHeader, DecodeArchiveHeader);
      }
      break;
    }
    case BLOCK_FILE: {
      FileHeaderRecord record;
      if (DecodeFileHeaderBytes(record)) {
        result = HEADER_OK;
        FileHeader = std::move(record);
        NoteNewestTime(FileHeader);
      }
      break;
    }
    case BLOCK_COMMENT:
      result = DecodeCommentBlock(HeaderBytes, CommentHeader);
      break;
    case BLOCK_AUTH_OLD:
      result = DecodeAuthOldBlock(HeaderBytes, AuthOldHeader);
      break;
    case BLOCK_SUBBLOCK:
      result = DecodeSubBlock(HeaderBytes, SubHeader);
      break;
    case BLOCK_RECOVERY:
      result = DecodeRecoveryBlock(HeaderBytes, RecoveryHeader);
      break;
    case BLOCK_AUTH:
      result = DecodeAuthBlock(HeaderBytes, AuthHeader);
      break;
    default:
      break;
  }
  if (result == HEADER_BAD_CHECKSUM) HeaderChecksumOk = false;
  HeaderDecoded = result == HEADER_OK;
  return got;
}

void Archive::SkipArchiveHeader() {
  // The current format's archive header follows the marker; the old one starts the archive.
  std::int64_t start = SfxSize + (OldFormat ? 0 : static_cast<std::int64_t>(MARKER_SIZE));
  CurrentBlockPos = start;
  NextBlockPos = start + MainHeader.HeadSize;
  Seek(NextBlockPos, SEEK_FROM_START);
}

void Archive::SkipBlock() {
  Seek(NextBlockPos, SEEK_FROM_START);
}

std::size_t Archive::NextBlock(int type) {
  return WalkTo(type, FileHeader);
}

std::size_t Archive::WalkTo(int type, FileHeaderRecord& fileHeader) {
  int asked = type & 0xFF;
  bool withSubblocks = type & WITH_SUBBLOCKS;
  for (;;) {
    CurrentBlockPos = Tell();
    std::size_t got =
        OldFormat ? ReadHeaderBytes(OLD_FILE_HEAD_SIZE_FIELD) : ReadHeaderBytes(BLOCK_HEAD_SIZE_FIELD);
    if (got == 0) {
      // Nothing more to read: a clean end when the block before ended with the file.
      if (Length() < NextBlockPos) ReportUnexpectedEnd();
      return 0;
    }

    BlockHeader block;
    FileHeaderRecord record;
    std::int64_t dataSize = 0;
    HeaderResult result =
        OldFormat ? DecodeOldFileHeader(HeaderBytes, record) : DecodeBlockHeader(HeaderBytes, block);
    if (result == HEADER_TOO_SHORT) {
      // A header cut short by the end of the file.
      ReportUnexpectedEnd();
      return 0;
    }
    if (result != HEADER_OK) {
      ReportBrokenHeader();  // header size below 7, or an old header out of range
      return 0;
    }
    if (OldFormat) {
      block = {record.HeadCRC, BLOCK_FILE, record.Flags, record.HeadSize, record.PackSizeLow};
      dataSize = record.PackSize;
    } else if (block.HeadType == BLOCK_FILE) {
      if (!DecodeFileHeaderBytes(record)) {
        ReportBrokenHeader();  // its sizes contradict each other
        return 0;
      }
      dataSize = record.PackSize;
    } else if (block.Flags & LONG_BLOCK) {
      dataSize = block.DataSize;
    }
    std::optional<std::int64_t> next = NextBlockPosition(CurrentBlockPos, block.HeadSize, dataSize);
    if (!next) {
      ReportBrokenHeader();  // its data would end past what a file offset can hold
      return 0;
    }
    NextBlockPos = *next;

    if (asked != BLOCK_SUBBLOCK) LastAskedType = static_cast<std::uint8_t>(asked);
    bool found = asked == 0 || block.HeadType == asked ||
                 (block.HeadType == BLOCK_SUBBLOCK && withSubblocks && LastAskedType == asked);
    if (!found) {
      Seek(NextBlockPos, SEEK_FROM_START);
      continue;
    }
    CurrentBlock = block;
    if (asked == BLOCK_FILE && block.HeadType == BLOCK_FILE) {
      FinishFileHeader(std::move(record), fileHeader);
      return got;
    }
    // The caller reads this block with its own layout.
    Seek(CurrentBlockPos, SEEK_FROM_START);
    return got;
  }
}

void Archive::FinishFileHeader(FileHeaderRecord record, FileHeaderRecord& fileHeader) {
  bool nameCut = record.NameSize > MAX_STORED_NAME;
  if (!OldFormat && (!HeaderChecksumOk || nameCut)) {
    BrokenFileHeader = true;
    if (!LookingAhead) {
      ReportAboutArchive(Text(TXT_FILE_HEADER_BROKEN, {WorkingNameOf(record.StoredName)}));
      // A header that fails its checksum is damage; a name longer than the reader keeps
      // is only cut, and the entry still comes out under the cut name with a warning.
      OperationRef.RaiseExitCode(HeaderChecksumOk ? EXIT_WARNING : EXIT_CRC);
    }
  }
  FileComment.reset();
  CommentBlock comment;
  if (!OldFormat && (record.Flags & LHD_COMMENT) &&
      DecodeFileComment(HeaderBytes, record, comment) == HEADER_OK)
    FileComment = std::move(comment);

  if (record.UnpVer < UNPACK_VERSION && (record.FileAttr & FILE_ATTR_FOLDER)) record.Flags |= LHD_DIRECTORY;
  record.FileAttr = UsableAttributesOf(record.HostOS, record.Flags, record.FileAttr);
  record.WorkingName = OperationRef.Cmd.NameInCase(WorkingNameOf(record.StoredName));
  fileHeader = std::move(record);
  if (!LookingAhead) NoteNewestTime(fileHeader);
}

void Archive::NoteNewestTime(const FileHeaderRecord& header) {
  // The flags, not the attributes: a Unix mode has group write where folders have 0x10.
  if (IsFolderEntry(header.Flags)) return;
  if (header.FileTime > NewestTime) NewestTime = header.FileTime;
}

bool Archive::RefusesChange(unsigned allowance) {
  int text = 0;
  if (OldFormat) {
    text = TXT_CANNOT_MODIFY_OLD;
  } else if (Locked && !(allowance & ALLOW_LOCKED)) {
    text = TXT_CANNOT_MODIFY_LOCKED;
  } else if (Volume && !(allowance & ALLOW_ANY_VOLUME) &&
             !((allowance & ALLOW_FIRST_VOLUME) && !NotFirstVolume)) {
    text = TXT_CANNOT_MODIFY_VOLUME;
  }
  if (text == 0) return false;
  OperationRef.ReportForArchive(LoadText(text));
  return true;
}

}  // namespace qob
