/*
 * Turns each front-end request into the CommandData of one QOB operation. Each Set…Switches
 * function copies the request's switches onto the command data and leaves every other field as
 * BeginOperation reset it. The file-local helpers hold the rules that several requests share: the
 * archive name, the temporary folder separator, the "z" comment prefix, authenticity, SFX, archive
 * time and name case. Extract, add and delete also choose the command kind; the maintenance
 * requests (lock, protect, comment, SFX, repair) set only their switch fields.
 */
#include "formats/qob/qob_switches.h"

#include <string>

namespace qob {

namespace {

// The archive goes both into the single name and into the name list. After the command is locked,
// the frame copies ArchiveName into CurrentArchiveName.
void SetArchive(const std::string& archive, CommandData& command) {
  command.ArchiveName = archive;
  command.ArchiveNames.Add(archive);
}

// File creates "__qob_XXXXXX" right after the temporary folder, so the folder must end
// with its separator.
std::string TempFolderSwitch(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + "/";
}

// -z keeps its letter: the comment file's name starts at the second character.
void SetCommentFileIfNamed(const std::string& file, CommandData& command) {
  if (!file.empty()) command.CommentFile = "z" + file;
}

// -av- for -1; -av for any other nonzero value. Whether the creator's identity data is
// there to sign with is the authenticity block's own question when it is added.
void SetAuthenticity(std::int32_t value, CommandData& command) {
  if (value == AUTHENTICITY_NEVER) {
    command.SkipAuthenticityTest = 1;
  } else if (value != 0) {
    command.AddAuthenticity = 1;
  }
}

void SetSfxIfNamed(const std::string& module, CommandData& command) {
  if (module.empty()) return;
  command.SfxWanted = 1;
  command.SfxModule = module;
}

// -tl wins over -tk.
void SetArchiveTime(bool keep, bool latest, CommandData& command) {
  command.ArchiveTime = latest ? ARCTIME_LATEST : keep ? ARCTIME_KEEP : ARCTIME_NOW;
}

// -cu wins over -cl.
void SetNameCase(bool lower, bool upper, CommandData& command) {
  command.NameCase = upper ? NAMECASE_UPPER : lower ? NAMECASE_LOWER : NAMECASE_KEEP;
}

// Only extract and add pass exclusion masks. Each mask is appended in the request's order, after
// any masks already in the list.
void SetExclusions(const std::vector<std::string>& masks, CommandData& command) {
  for (const std::string& mask : masks) command.ExclusionMasks.Add(mask);
}

}  // namespace

// For a folder item "docs" with folderContents, the masks are "docs" and "docs\*.*". Extract and
// delete pass true. Add passes false, because its recursion comes from RecurseMode instead.
void AddItemMasks(const std::vector<ListItem>& items, bool folderContents, StringList& masks) {
  for (const ListItem& item : items) {
    masks.Add(item.Name);
    if (folderContents && item.IsFolder()) masks.Add(item.Name + "\\*.*");
  }
}

// Tries each power of two from 0x10000 up to 0x100000 (64 KB, 128 KB, … 1 MB). An exact match is
// returned unchanged. Anything else falls through to 1 MB: 0x30000 gives 0x100000, and so does
// 0x200000.
std::uint32_t QobDictionary(std::uint32_t bytes) {
  for (std::uint32_t size = 0x10000; size <= 0x100000; size <<= 1)
    if (bytes == size) return bytes;
  return 0x100000;
}

// The command kind is chosen in a fixed order. Test wins over Print, Print over WithPaths, and a
// request with none of them is a plain Extract. Folder items take their whole contents.
void SetExtractSwitches(const ExtractRequest& request, CommandData& command) {
  command.Command = request.Test        ? CommandKind::Test
                    : request.Print     ? CommandKind::Print
                    : request.WithPaths ? CommandKind::ExtractWithPaths
                                        : CommandKind::Extract;
  SetArchive(request.Archive, command);
  AddItemMasks(request.Items, true, command.FileMasks);
  SetExclusions(request.ExclusionMasks, command);
  command.DestinationFolder = request.DestinationFolder;
  command.Password = request.Password;
  command.ArchivePathPrefix = request.BaseFolder;
  command.UpdateOnly = request.Update;
  command.FreshenOnly = request.Freshen;
  // Skipping existing files is the safe choice when both were asked for.
  command.OverwriteMode = request.SkipExisting   ? OVERWRITE_SKIP
                          : request.OverwriteAll ? OVERWRITE_ALL
                                                 : OVERWRITE_ASK;
  command.ResetArchiveAttribute = request.ClearArchiveAttribute;
  command.KeepBrokenFiles = request.KeepBroken;
  SetNameCase(request.LowerCase, request.UpperCase, command);
  // Extraction only honours "never" for authenticity, by skipping the test. Any other value adds
  // nothing here, because the authenticity block belongs to writing commands.
  if (request.Authenticity == AUTHENTICITY_NEVER) command.SkipAuthenticityTest = 1;
}

// Move and Add differ only in the command kind. Folder items add just their own name, because
// RecurseMode decides what is taken below them.
void SetAddSwitches(const AddRequest& request, CommandData& command) {
  command.Command = request.Move ? CommandKind::Move : CommandKind::Add;
  SetArchive(request.Archive, command);
  AddItemMasks(request.Items, false, command.FileMasks);
  SetExclusions(request.ExclusionMasks, command);
  command.RecurseMode = request.Recurse;
  command.TempFolder = TempFolderSwitch(request.TempFolder);
  command.UpdateOnly = request.Update;
  command.FreshenOnly = request.Freshen;
  command.Synchronize = request.Synchronize;
  // The date pattern is copied only when naming by date was asked for, so a stray DateFormat alone
  // does nothing.
  if (request.NameByDate) {
    command.NameByDate = 1;
    command.DatePattern = request.DateFormat;
  }
  // Only VOLUME_SIZE_AUTO or at least MIN_VOLUME_SIZE bytes switch volumes on. A request for 500
  // bytes leaves VolumesOn clear, and the archive is written whole.
  if (request.VolumeSize == VOLUME_SIZE_AUTO) {
    command.VolumesOn = 1;
    command.VolumeSizeAuto = 1;
  } else if (request.VolumeSize >= MIN_VOLUME_SIZE) {
    command.VolumesOn = 1;
    command.VolumeSize = request.VolumeSize;
  }
  command.Password = request.Password;
  command.SolidFlags = request.SolidFlags;
  command.SolidGroupSize = request.SolidGroupSize;
  SetAuthenticity(request.Authenticity, command);
  command.Multimedia = request.Multimedia;
  // Zero or a negative count keeps the thread count that the reset left.
  if (request.Threads > 0) command.Threads = request.Threads;
  command.RecoverySectors = request.RecoveryRecord;
  // Asking for an SFX with an empty module still sets SfxWanted. CompleteAddRequest normally fills
  // in the default module first.
  if (request.Sfx || !request.SfxModule.empty()) {
    command.SfxWanted = 1;
    command.SfxModule = request.SfxModule;
  }
  command.EraseVolumeDisk = request.EraseDisk;
  command.ArchiveAttrOnly = request.ArchiveAttributeOnly;
  command.ResetArchiveAttribute = request.ClearArchiveAttribute;
  command.StoreLinks = request.StoreLinks;
  command.Method = request.Method;
  command.Dictionary = QobDictionary(request.Dictionary);
  command.PathMode = request.PathMode;
  command.NoSolidSort = request.NoSort;
  command.OpenShared = request.OpenShared;
  command.ArchivePathPrefix = request.PathInsideArchive;
  SetCommentFileIfNamed(request.CommentFile, command);
  SetArchiveTime(request.KeepArchiveTime, request.LatestTime, command);
  SetNameCase(request.LowerCase, request.UpperCase, command);
}

// Delete takes folder contents like extract does, but it has no exclusion masks. The archive is
// rewritten, so its method, dictionary, authenticity and recovery record are set again.
void SetDeleteSwitches(const DeleteRequest& request, CommandData& command) {
  command.Command = CommandKind::Delete;
  SetArchive(request.Archive, command);
  AddItemMasks(request.Items, true, command.FileMasks);
  command.TempFolder = TempFolderSwitch(request.TempFolder);
  SetCommentFileIfNamed(request.CommentFile, command);
  SetSfxIfNamed(request.SfxModule, command);
  command.Method = request.Method;
  command.Dictionary = QobDictionary(request.Dictionary);
  SetAuthenticity(request.Authenticity, command);
  command.RecoverySectors = request.RecoveryRecord;
  SetArchiveTime(request.KeepArchiveTime, request.LatestTime, command);
}

// No command kind is set here: only the archive, temporary folder and maintenance switches.
void SetLockSwitches(const MaintainRequest& request, CommandData& command) {
  SetArchive(request.Archive, command);
  command.TempFolder = TempFolderSwitch(request.TempFolder);
  SetCommentFileIfNamed(request.CommentFile, command);
  SetAuthenticity(request.Authenticity, command);
  command.RecoverySectors = request.RecoveryRecord;
  SetSfxIfNamed(request.SfxModule, command);
  SetArchiveTime(request.KeepArchiveTime, request.LatestTime, command);
}

// Unlike lock, protect does not set the archive time.
void SetProtectSwitches(const MaintainRequest& request, CommandData& command) {
  SetArchive(request.Archive, command);
  SetCommentFileIfNamed(request.CommentFile, command);
  command.TempFolder = TempFolderSwitch(request.TempFolder);
  // Protecting without a size means the default size, never "none".
  command.RecoverySectors =
      request.RecoveryRecord == RECOVERY_NONE ? RECOVERY_DEFAULT_SIZE : request.RecoveryRecord;
  SetAuthenticity(request.Authenticity, command);
  SetSfxIfNamed(request.SfxModule, command);
}

// With an empty CommentFile the result is the bare "z".
void SetCommentSwitches(const MaintainRequest& request, CommandData& command) {
  SetArchive(request.Archive, command);
  // Always set: the bare switch (no file) asks for the comment to be typed in.
  command.CommentFile = "z" + request.CommentFile;
  command.TempFolder = TempFolderSwitch(request.TempFolder);
  SetAuthenticity(request.Authenticity, command);
  command.RecoverySectors = request.RecoveryRecord;
  SetArchiveTime(request.KeepArchiveTime, request.LatestTime, command);
}

// The SFX module is set only when it is named; SetSfxIfNamed leaves SfxWanted clear otherwise.
void SetSfxSwitches(const SfxRequest& request, CommandData& command) {
  SetArchive(request.Archive, command);
  command.TempFolder = TempFolderSwitch(request.TempFolder);
  SetSfxIfNamed(request.SfxModule, command);
  SetCommentFileIfNamed(request.CommentFile, command);
  SetAuthenticity(request.Authenticity, command);
  command.RecoverySectors = request.RecoveryRecord;
  SetArchiveTime(request.KeepArchiveTime, request.LatestTime, command);
}

// No other switch is taken from the request.
void SetRepairSwitches(const RepairRequest& request, CommandData& command) {
  SetArchive(request.Archive, command);
  command.DestinationFolder = request.DestinationFolder;
}

}  // namespace qob
