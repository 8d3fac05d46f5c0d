// The add operation's preparation, opening and finishing.

#include "operations/add/archive_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "archive/volumes/date_name.h"
#include "archive/volumes/volume_disk.h"
#include "archive/volumes/volume_name.h"
#include "core/file/file_attributes.h"
#include "core/file/file_system.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/paths.h"
#include "operations/add/archive_comment_file.h"
#include "operations/add/entry_header.h"
#include "operations/add/finish_hooks.h"
#include "operations/add/sfx_module.h"
#include "operations/add/work_archive.h"
#include "operations/recovery/recovery_record.h"
#include "operations/scan/disk_paths.h"
#include "operations/scan/file_scan.h"
#include "operations/scan/work_list.h"

namespace qob {

namespace {

[[noreturn]] void StopWithSystemError(Operation& op, const std::string& text, int error, int exitCode) {
  op.Report(text);
  op.ReportSystemError(error);
  op.StopOperation(exitCode);
}

}  // namespace

ArchiveUpdate::ArchiveUpdate(Operation& op, const AddPipeline& pipeline)
    : Op(op), Cmd(op.Cmd), Pipeline(pipeline), Old(op), New(op) {}

void ArchiveUpdate::Run() {
  try {
    Prepare();
    Open();
    NameNewItems();
    if (Exists) ReadOld();
    PrepareItems();
    SetUpCodec();
    ProcessItems();
    Finish();
  } catch (...) {
    RemoveFinishedVolumes();
    throw;
  }
}

void ArchiveUpdate::Prepare() {
  Finishing = FinishingBlocks::FromCommand(Cmd);
  VolumeSize = Cmd.VolumeSize;
  SolidFlags = Cmd.SolidFlags;
  std::string& archiveName = Finishing.ArchiveName;
  if (Cmd.NameByDate) archiveName = ApplyDateToName(archiveName, Cmd.DatePattern);
  if (Cmd.SfxWanted) archiveName = ReplaceExtension(archiveName, SFX_EXTENSION);
  Op.CurrentArchiveName = archiveName;
  Method = std::clamp(Cmd.Method, 0, 5);
  Dictionary = UsableDictionary(Cmd.Dictionary);
  struct stat st;
  Exists = stat(Finishing.ArchiveName.c_str(), &st) == 0;
  if (Exists && !S_ISREG(st.st_mode)) {
    // A pipe, a device or a folder cannot be read as the old archive nor replaced by a
    // new one (an open of a pipe would wait for a writer that never comes).
    Op.ReportForArchive(LoadText(TXT_NOT_A_REGULAR_FILE));
    Op.StopOperation(EXIT_OPEN);
  }

  ScanFiles();
  NewComment = CommentFromSwitch(Op, Cmd.CommentFile);
  if (Cmd.EraseVolumeDisk) EraseTargetDisk();
  if (Cmd.VolumesOn) {
    if (Cmd.VolumeSizeAuto) VolumeSize = FreeDiskSpace(archiveName);
    Finishing.RecoverySectors = RecoverySectorsForVolumes(Finishing.RecoverySectors, VolumeSize);
  } else {
    SolidFlags &= ~static_cast<std::uint32_t>(SOLID_PER_VOLUME);
  }
}

void ArchiveUpdate::ScanFiles() {
  List.Reset();
  qob::ScanFiles(Op, List, Cmd.ExclusionMasks, Finishing.ArchiveName);
  FinishWorkList(List);
}

// Erasing a disk that holds the archive being updated, or files about to be added,
// would destroy what the operation is to keep: the disk is erased only for a new archive
// whose files all come from elsewhere.
void ArchiveUpdate::EraseTargetDisk() {
  if (Exists) return;
  const std::string folder(DiskFolderOf(Finishing.ArchiveName).empty() ? "."
                                                                       : DiskFolderOf(Finishing.ArchiveName));
  struct stat target;
  if (stat(folder.c_str(), &target) != 0) return;
  for (const AddFileItem& item : List.Items) {
    struct stat st;
    if (item.State != ITEM_SKIP && stat(List.NameOf(item).c_str(), &st) == 0 && st.st_dev == target.st_dev)
      return;
  }
  VolumeDisk::System().Erase(Op, Finishing.ArchiveName);
}

void ArchiveUpdate::Open() {
  if (Exists) {
    OpenExisting();
  } else {
    CreateNew();
  }
}

void ArchiveUpdate::OpenExisting() {
  const std::string path = ResolvedArchivePath(Finishing.ArchiveName);
  Lock.Take(Op, path);
  if (!Old.Open(path))
    StopWithSystemError(Op, Text(TXT_CANNOT_OPEN, {Finishing.ArchiveName}), errno, EXIT_OPEN);
  if (!Old.CheckWritable()) Op.StopOperation(EXIT_OPEN);
  if (!Old.CheckFormat(false)) {
    // A broken archive header has been reported by the reader.
    if (Old.HeaderChecksumOk) Op.ReportForArchive(LoadText(TXT_UNKNOWN_FORMAT));
    Op.StopOperation(EXIT_FATAL);
  }
  if (Old.RefusesChange(0)) Op.StopOperation(EXIT_LOCKED);
  SolidStream = Old.Solid;
  ShowArchiveAction(Op, Finishing.ArchiveName, true);
}

void ArchiveUpdate::CreateNew() {
  SolidStream = (SolidFlags & SOLID_ON) && Method != 0;
  // Written under a work name and renamed when complete (PutInPlace, or the volume
  // switch for each full volume): a run killed half-way must not leave something under
  // the archive's name, or a volume's, that looks like one.
  CreateNewArchiveWork(Op, New, Finishing.ArchiveName);
  if (Cmd.SfxWanted) CopySfxModule(Op, SfxModulePath(Cmd), New);
  New.Solid = SolidStream;
  New.CopyHead(nullptr, NewComment ? &*NewComment : nullptr);
  ShowArchiveAction(Op, Finishing.ArchiveName, false);
}

void ArchiveUpdate::Finish() {
  Codec->Flush();
  if (ChangeCount == 0) {
    Op.Warn(LoadText(TXT_NO_FILES_TO_ADD));
    // Old entries copied into a volume set may have filled volumes already.
    RemoveFinishedVolumes();
    New.Delete();
    return;
  }
  AddFinishingBlocks(Op, New, Finishing);
  PutInPlace();
  Completed = true;
  // Linux keeps no archive attribute, so there is nothing to clear on the files added.
  if (Cmd.ResetArchiveAttribute) Op.Ui().ShowOperationText(LoadText(TXT_CLEARING_ARCHIVE_ATTRIBUTE));
  if (Cmd.Command == CommandKind::Move) DeleteMovedSources(Op, StoredSources());
}

void ArchiveUpdate::PutInPlace() {
  const std::vector<FinishedVolume>& volumes = Codec->Owner.Finished();
  if (Exists && volumes.empty()) {
    Old.NewestTime = New.NewestTime;
    New.ReplaceOldArchive(Old);
    return;
  }
  if (!volumes.empty()) Codec->Owner.NoteFinished();
  // A new archive, or the last volume of a set: flushed and given its name.
  New.PlaceNewArchive(New.FinalName, New.ReplacesFinalName);
  if (!Exists) return;
  // A new volume set from an old archive: the later volumes took their names when they
  // were finished; the first, still under its work name, takes the archive's once all
  // the others are on the disk.
  for (std::size_t i = 1; i < volumes.size(); ++i) {
    File volume(Op);
    if (!volume.Open(volumes[i].Name) || !volume.Flush())
      StopWithSystemError(Op, Text(TXT_CANNOT_OPEN, {volumes[i].Name}), errno, EXIT_OPEN);
  }
  Old.NewestTime = New.NewestTime;
  Archive first(Op);
  if (!first.Open(volumes.front().Name, true))
    StopWithSystemError(Op, Text(TXT_CANNOT_OPEN, {volumes.front().Name}), errno, EXIT_OPEN);
  first.ReplaceOldArchive(Old);
}

std::vector<StoredSource> ArchiveUpdate::StoredSources() {
  SortForAdding(Op, List, false);
  std::vector<StoredSource> stored;
  for (const AddFileItem& item : List.Items) {
    if (item.State != ITEM_NEW && item.State != ITEM_REPLACE) continue;
    if (StoredSizes[item.InsertionIndex] < 0 || (item.Attributes & FILE_ATTR_VOLUME_LABEL)) continue;
    stored.push_back({List.NameOf(item), (item.Attributes & FILE_ATTR_FOLDER) != 0,
                      StoredSizes[item.InsertionIndex], item.ModTime});
  }
  return stored;
}

void ArchiveUpdate::RemoveFinishedVolumes() noexcept {
  if (Completed || !Codec) return;
  for (const FinishedVolume& volume : Codec->Owner.Finished()) {
    struct stat st;
    if (stat(volume.Name.c_str(), &st) == 0 && st.st_dev == volume.Device && st.st_ino == volume.Inode)
      ::unlink(volume.Name.c_str());
  }
}

}  // namespace qob
