/*
 * Maps a completed CommandLineRecord onto CommandData and WindowAnswers. FillCommandData resets
 * the command, copies the -y/-o answers, and stops there when the command word is unknown.
 * Otherwise it converts each switch, falling back to CommandDefaults wherever the record holds its
 * absent value, with helpers for the operation kind, the folder inside the archive and the
 * recovery size.
 */
#include "cli/command_line/command_data_from_record.h"

#include <algorithm>
#include <optional>
#include <string>

#include "cli/command_line/commands.h"

namespace qob {

namespace {

// The command an operation runs for each command of the line. Freshen and update are
// adding with the -f and -u options, which FillCommandData sets; -df makes any adding
// command a move.
CommandKind OperationCommand(const CommandInfo& info, bool deleteAfterArchiving) {
  // Freshen and update stay visible through FreshenOnly and UpdateOnly, so folding them into Add
  // loses nothing; with -df all three become Move.
  if (info.Kind == CommandKind::Add || info.Kind == CommandKind::Freshen || info.Kind == CommandKind::Update)
    return deleteAfterArchiving ? CommandKind::Move : CommandKind::Add;
  return info.Kind;
}

// The folder inside the archive as the archive writes names: "\" between folders, and
// no separator at either end, because the operations put one between it and each name.
std::string ArchivePathPrefix(const std::string& typed) {
  std::string prefix = typed;
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  const std::size_t first = prefix.find_first_not_of('\\');
  // A path of only separators, or an empty one, gives an empty prefix; "/docs/old/" gives
  // "docs\old".
  if (first == std::string::npos) return {};
  const std::size_t last = prefix.find_last_not_of('\\');
  return prefix.substr(first, last - first + 1);
}

std::int32_t RecoverySectors(const CommandLineRecord& record, const CommandInfo& info,
                             const CommandDefaults& defaults) {
  if (info.Kind == CommandKind::RecoveryRecord) {
    // RR<n> gives the size; plain RR takes the switch's size, else the automatic one.
    if (info.RecoverySize != 0) return info.RecoverySize;
    // Plain RR without a positive -rr size gives -1, the automatic size.
    return record.RecoveryRecord > 0 ? record.RecoveryRecord : -1;
  }
  // -rr- sets RecoveryRecordSet with 0, so it turns a default recovery record off instead of
  // falling back to it.
  return record.RecoveryRecordSet ? record.RecoveryRecord : defaults.RecoverySectors;
}

}  // namespace

std::uint32_t SupportedDictionary(std::uint32_t bytes) {
  // Walks the powers of two from 0x10000 to 0x100000; an exact match is kept, anything else, such
  // as 0x30000 or 0x200000, becomes 0x100000.
  for (std::uint32_t size = 0x10000; size <= 0x100000; size <<= 1) {
    if (bytes == size) return bytes;
  }
  return 0x100000;
}

void FillCommandData(const CommandLineRecord& record, CommandData& command, WindowAnswers& answers,
                     const CommandDefaults& defaults) {
  command.Reset();
  answers.AssumeYes = record.AssumeYes;
  answers.YesToAll = record.YesToAll;
  answers.NoToAll = record.NoToAll;

  const std::optional<CommandInfo> info = IdentifyCommand(record.Command);
  // An unknown command leaves the reset data with only the answers set; Complete has already
  // reported it.
  if (!info) return;
  command.Command = OperationCommand(*info, record.DeleteAfterArchiving);
  command.ArchiveName = record.ArchiveName;
  for (const std::string& name : record.FileArguments) command.FileMasks.Add(name);
  for (const ArchiveEntry& archive : record.ArchiveList) command.ArchiveNames.Add(archive.Path);

  // A 0 in the record means no -md, so the default is taken; either way the size then goes through
  // SupportedDictionary.
  command.Dictionary = SupportedDictionary(record.Dictionary != 0 ? record.Dictionary : defaults.Dictionary);
  command.TempFolder = record.TempFolder;
  command.SfxWanted = record.SfxRequested || info->Kind == CommandKind::Sfx;
  // "*" asks for the default module, as an empty name does.
  command.SfxModule = record.SfxModule == "*" ? std::string() : record.SfxModule;
  if (!record.CommentFile.empty()) command.CommentFile = "z" + record.CommentFile;
  command.ArchivePathPrefix = ArchivePathPrefix(record.ArchivePath);
  command.Password = record.Password;
  // -o+ wins when both -o+ and -o- were given.
  command.OverwriteMode = record.YesToAll ? OVERWRITE_ALL : record.NoToAll ? OVERWRITE_SKIP : OVERWRITE_ASK;
  // Method holds the digit character, so '3' becomes 3.
  command.Method = record.Method != 0 ? record.Method - '0' : defaults.Method;
  command.RecoverySectors = RecoverySectors(record, *info, defaults);

  // -s- forces 0 even over a default flag set, given flags bring their group count along, and
  // absent takes the default flags without touching SolidGroupSize.
  if (record.SolidFlags == CommandLineRecord::SOLID_SWITCHED_OFF) {
    command.SolidFlags = 0;
  } else if (record.SolidFlags != 0) {
    command.SolidFlags = static_cast<std::uint32_t>(record.SolidFlags);
    command.SolidGroupSize = record.SolidGroupCount;
  } else {
    command.SolidFlags = defaults.SolidFlags;
  }

  command.ResetArchiveAttribute = record.ClearArchiveAttribute;
  command.ArchiveAttrOnly = record.OnlyArchiveAttribute;
  command.StoreLinks = record.StoreLinks;
  // -av gives 1, -av- gives -1 and also skips the authenticity test, and 0 leaves it to the
  // default.
  command.AddAuthenticity = record.AuthenticityVerification > 0 ||
                            (record.AuthenticityVerification == 0 && defaults.AddAuthenticity);
  command.SkipAuthenticityTest = record.AuthenticityVerification < 0;
  command.Multimedia = record.Multimedia > 0   ? record.Multimedia
                       : record.Multimedia < 0 ? MULTIMEDIA_OFF
                                               : defaults.Multimedia;
  // Without the switch the command keeps its default, one thread per core.
  if (record.Threads != 0) command.Threads = record.Threads;
  command.FreshenOnly = record.Freshen || info->Kind == CommandKind::Freshen;
  command.UpdateOnly = record.Update || info->Kind == CommandKind::Update;
  command.PathMode = record.ExcludePathMode;
  command.RecurseMode = record.Recursion == RECURSION_ABSENT ? defaults.RecurseMode : record.Recursion;

  // A value of 0 leaves the volume fields untouched; the autodetect value is negative, so it needs
  // its own case before the positive one.
  if (record.VolumeSize == CommandLineRecord::VOLUME_AUTODETECT) {
    command.VolumesOn = 1;
    command.VolumeSizeAuto = 1;
  } else if (record.VolumeSize > 0) {
    command.VolumesOn = 1;
    command.VolumeSize = record.VolumeSize;
  }

  command.NoSolidSort = record.DisableNameSort;
  // -tl wins over -tk, and below -cu over -cl, when both were given.
  command.ArchiveTime = record.LatestFileTime    ? ARCTIME_LATEST
                        : record.KeepArchiveTime ? ARCTIME_KEEP
                                                 : ARCTIME_NOW;
  command.NameCase = record.NamesToUpper   ? NAMECASE_UPPER
                     : record.NamesToLower ? NAMECASE_LOWER
                                           : NAMECASE_KEEP;
  command.KeepBrokenFiles = record.KeepBrokenFiles;
  command.EraseVolumeDisk = record.EraseDisk;
  // The record can only add shared opening; it cannot turn a default of true off.
  command.OpenShared = record.OpenShared || defaults.OpenShared;
  command.Synchronize = record.Synchronize;
  command.NameByDate = record.NameByDate;
  command.DatePattern = record.DateFormat;
}

}  // namespace qob
