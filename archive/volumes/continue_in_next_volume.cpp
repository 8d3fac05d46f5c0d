// The read side of the volume switch: an entry's packed data ends in this volume and
// continues in the next.

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "archive/volumes/volume_switcher.h"
#include "codec/io/codec_io.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

bool VolumeSwitcher::ContinueInNextVolume(CodecIO& io) {
  EndVolumeAuthenticityTest(Volume);
  Volume.Close();
  CheckFinishedPart(io);

  std::string name = AdvanceVolumeName(Volume.Name());
  Op.CurrentArchiveName = name;
  while (!Volume.Open(name)) {
    if (!Disk->IsRemovable(name)) {
      Op.ReportForArchive(LoadText(TXT_VOLUME_ABSENT));
      return false;
    }
    Questions.InsertNextVolume(name);
  }
  if (!Volume.CheckFormat(true)) {
    Op.ReportForArchive(LoadText(TXT_UNKNOWN_FORMAT));
    Op.StopOperation(EXIT_FATAL);
  }
  Op.Ui().ShowArchiveTitle(Text(Testing ? TXT_TESTING : TXT_EXTRACTING_FROM, {FileNamePart(name)}));

  BeginVolumeAuthenticityTest(Volume);
  Volume.SkipArchiveHeader();
  // The header is taken as the continuation whatever its name: a set whose parts were
  // renamed still reads. Without one the entry's data ends here.
  std::string entryName = Volume.FileHeader.WorkingName;
  if (Volume.NextBlock(BLOCK_FILE) == 0) {
    Op.Warn(Text(TXT_FILE_HEADER_BROKEN, {entryName}));
    return false;
  }
  // The reader has made the attributes what they mean here (a Unix mode stays one).
  FileHeaderRecord& header = Volume.FileHeader;
  io.SetEntry(CodecFactsOf(header));
  io.VolumeReading = header.Flags & LHD_SPLIT_AFTER;
  Volume.Seek(Volume.NextBlockPos - header.PackSize, SEEK_FROM_START);
  io.SetPackedSize(header.PackSize);
  io.SetFiles(&Volume, nullptr);
  io.PackedChecksum = CRC32_START;
  return true;
}

// A part that continues in the next volume carries the CRC-32 of its packed bytes
// (0xFFFFFFFF when none was recorded, and never in entries before version 20).
void VolumeSwitcher::CheckFinishedPart(const CodecIO& io) {
  const FileHeaderRecord& header = Volume.FileHeader;
  if (!CheckPartChecksums) return;
  if (header.UnpVer < UNPACK_VERSION || header.FileCRC == CRC32_START) return;
  if (~header.FileCRC == io.PackedChecksum) return;
  // Reading goes on: the file's own checksum at its end decides what is kept, but the
  // operation does not end as a success.
  Op.Warn(Text(TXT_PACKED_CRC_FAILED, {header.WorkingName}), EXIT_CRC);
}

}  // namespace qob
