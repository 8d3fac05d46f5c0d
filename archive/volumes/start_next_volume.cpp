// The write side of the volume switch: the packed data of the file being added has
// filled the volume.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "archive/volumes/volume_switcher.h"
#include "codec/io/codec_io.h"
#include "core/bytes/little_endian.h"
#include "core/file/file_system.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

// Where a new volume's continuation header goes: right after the marker and the archive
// header, since only the first volume has a self-extracting module or a comment.
constexpr std::int64_t CONTINUATION_HEADER_POSITION = MARKER_SIZE + ARCHIVE_HEADER_SIZE;

}  // namespace

void VolumeSwitcher::StartNextVolume(CodecIO& io) {
  QueuedFileHeader* entry = Queue != nullptr ? Queue->CurrentEntry() : nullptr;
  if (entry == nullptr) throw std::logic_error("a volume is full but no file header is being written");

  FinishPart(io, *entry);
  FinishVolume(Volume);
  // Volumes written under work names keep the set's names apart from the files'.
  const bool workNames = !Volume.FinalName.empty();
  std::string name = AdvanceVolumeName(Volume.SetName());
  // Every volume of the set gets the permissions of the first, not a work file's own.
  struct stat finished;
  const mode_t mode = fstat(Volume.Descriptor(), &finished) == 0 ? finished.st_mode & 07777 : 0644;
  if (workNames && !Volume.ReplacesOldArchive) {
    // Complete now: a later stop leaves a set whose last volume is missing, never a
    // partial volume under a set's name.
    Volume.PlaceNewArchive(Volume.FinalName, Volume.ReplacesFinalName);
  } else {
    if (Volume.ReplacesOldArchive && KeptWorkLock.Get() < 0)
      KeptWorkLock = OwnedDescriptor(::dup(Volume.Descriptor()));
    Volume.CloseVolume();
  }
  Volume.NewestTime = entry->Header.FileTime;

  PrepareNextVolumeHeader();
  Op.CurrentArchiveName = name;
  Op.Ui().ShowArchiveTitle(Text(TXT_CREATING_ARCHIVE, {FileNamePart(name)}));

  if (!CreateAll && Disk->IsRemovable(name)) AskForNewVolume(name);
  if (Op.Cmd.EraseVolumeDisk) Disk->Erase(Op, name);
  if (Disk->IsRemovable(name)) WaitForRoom(name);
  if (Op.Cmd.VolumeSizeAuto) VolumeSize = Disk->FreeSpace(name);
  if (workNames) {
    CreateVolumeWorkFile(name);
    fchmod(Volume.Descriptor(), mode);
  } else {
    CreateVolumeFile(name);
  }
  Op.CurrentArchiveName = name;

  Volume.WriteBlockHeader(BLOCK_MARKER);
  Volume.WriteBlockHeader(BLOCK_ARCHIVE);
  ComputeVolumeRoom();
  // The continuation's header is written when its part is complete; its place is kept.
  // A header longer than the whole room would leave nothing for data, and every volume
  // after it would be started empty: each volume takes at least one byte of data.
  const std::int64_t headerSize = entry->Header.HeadSize;
  Room = std::max<std::int64_t>(Room - headerSize, 1);
  entry->HeaderPosition = CONTINUATION_HEADER_POSITION;
  Volume.Seek(CONTINUATION_HEADER_POSITION + headerSize, SEEK_FROM_START);
  io.SetFiles(nullptr, &Volume);
}

// The header of the part in this volume: its packed size and checksum, flag 0x02 (and
// 0x01 when it continues a part before it), written in place with the archive header,
// which now marks a volume.
void VolumeSwitcher::FinishPart(CodecIO& io, QueuedFileHeader& entry) {
  FileHeaderRecord& header = entry.Header;
  header.PackSize = io.PackedWritten;
  header.PackSizeLow = static_cast<std::uint32_t>(io.PackedWritten);
  header.PackSizeHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(io.PackedWritten) >> 32);
  if (header.Flags & LHD_SPLIT_AFTER) header.Flags |= LHD_SPLIT_BEFORE;
  header.Flags |= LHD_SPLIT_AFTER;
  header.FileCRC = ~io.PackedChecksum;
  io.PackedWritten = 0;
  io.PackedChecksum = CRC32_START;

  if (!(Volume.MainHeader.Flags & MHD_VOLUME)) {
    CreateAll = false;
    Volume.MainHeader.Flags |= MHD_VOLUME;
  }
  Volume.RewriteArchiveHeader();
  RewriteFileHeader(entry);
  // The part that follows has no checksum of its own until it is finished.
  header.FileCRC = CRC32_START;
}

void VolumeSwitcher::RewriteFileHeader(QueuedFileHeader& entry) {
  const CommentBlock* comment = entry.Comment ? &*entry.Comment : nullptr;
  // The header must fill exactly the space kept for it: a longer one would overwrite
  // the packed data behind it, a shorter one would leave a gap the reader cannot pass.
  FileHeaderRecord probe = entry.Header;
  probe.StoredName = Op.Cmd.NameInCase(probe.WorkingName);
  auto encoded = EncodeFileHeader(probe, comment);
  if (!encoded || encoded->size() != entry.Header.HeadSize) {
    errno = EOVERFLOW;
    Op.RaiseError(ErrorKind::Write, EXIT_WRITE);
  }
  Volume.Seek(entry.HeaderPosition, SEEK_FROM_START);
  Volume.WriteFileHeader(entry.Header, comment);
}

// Later volumes carry no comment, and their recovery record and authenticity block are
// added when they are closed.
void VolumeSwitcher::PrepareNextVolumeHeader() {
  Volume.MainHeader.HeadSize = ARCHIVE_HEADER_SIZE;
  Volume.MainHeader.Flags &= ~(MHD_COMMENT | MHD_AUTH | MHD_PROTECT);
  // The position of the finished volume's authenticity block means nothing in the next
  // one; left there, it would mark the new volume as carrying authenticity information.
  Volume.MainHeader.SetAuthPosition(0);
  Volume.SfxSize = 0;
}

void VolumeSwitcher::AskForNewVolume(const std::string& name) {
  switch (Questions.CreateVolume(name)) {
    case NewVolumeAnswer::Create:
      return;
    case NewVolumeAnswer::CreateAll:
      // Erasing asks for every disk: the user must be able to change it first.
      if (!Op.Cmd.EraseVolumeDisk) CreateAll = true;
      return;
    case NewVolumeAnswer::Stop:
      break;
  }
  Op.StopOperation(EXIT_USER_BREAK);
}

void VolumeSwitcher::WaitForRoom(const std::string& name) {
  while (Disk->FreeSpace(name) < MIN_FREE_FOR_VOLUME) {
    if (!Questions.RetryFullDisk(name)) Op.StopOperation(EXIT_USER_BREAK);
  }
}

void VolumeSwitcher::CreateVolumeFile(std::string& name) {
  bool refused = false;
  while (!Questions.CreateVolumeFile(Volume, name, refused)) {
    // A file the user would not have overwritten failed for no system reason.
    int error = refused ? 0 : errno;
    if (Questions.RetryCreate(name)) continue;
    // The box has gone; the diagnostic list keeps why the operation ended.
    Op.Report(Text(TXT_CANNOT_CREATE, {name}));
    Op.ReportSystemError(error);
    Op.StopOperation(EXIT_FATAL);
  }
}

// The questions about an existing volume are asked now; the file is made under a work
// name in the volume's folder and takes `name` once finished.
void VolumeSwitcher::CreateVolumeWorkFile(std::string& name) {
  bool refused = false;
  Volume.FinalName.clear();
  Volume.ReplacesOldArchive = false;
  for (;;) {
    if (Questions.ClaimVolumeName(name, refused)) {
      // In the volume's own folder: the part of its path before its file name.
      if (Volume.CreateWorkFileIn(name.substr(0, name.size() - FileNamePart(name).size()))) break;
    }
    // A name the user would not have overwritten failed for no system reason.
    int error = refused ? 0 : errno;
    if (Questions.RetryCreate(name)) continue;
    Op.Report(Text(TXT_CANNOT_CREATE, {name}));
    Op.ReportSystemError(error);
    Op.StopOperation(EXIT_FATAL);
  }
  Volume.FinalName = name;
  Volume.ReplacesFinalName = FileExists(name);
}

}  // namespace qob
