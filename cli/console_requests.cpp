/*
 * Builds the archive shell's requests from the parsed record and the command data already derived
 * from it. Each Make function takes the file arguments, comment file and exclusion masks from the
 * record, takes the switch values from the command data, and turns its mode enums into the
 * booleans each request wants. Delete, maintain and sfx requests start from one shared template
 * that fills the temp folder, comment file, authenticity, recovery record and archive time. The
 * functions keep no state, so they can be called in any order.
 */
#include "cli/console_requests.h"

namespace qob {

namespace {

// Skipping the test wins over adding authenticity: SkipAuthenticityTest gives AUTHENTICITY_NEVER
// whatever AddAuthenticity says; otherwise AddAuthenticity true gives 1 and false gives 0.
std::int32_t Authenticity(const CommandData& command) {
  if (command.SkipAuthenticityTest) return AUTHENTICITY_NEVER;
  return command.AddAuthenticity ? 1 : 0;
}

}  // namespace

// Each argument becomes one item through ItemNamed, in the same order; no arguments give an empty
// list.
std::vector<ListItem> ItemsFromArguments(const std::vector<std::string>& arguments) {
  std::vector<ListItem> items;
  for (const std::string& argument : arguments) items.push_back(ItemNamed(argument));
  return items;
}

ExtractRequest MakeExtractRequest(const CommandLineRecord& record, const CommandData& command,
                                  CommandKind kind) {
  ExtractRequest request;
  request.Items = ItemsFromArguments(record.FileArguments);
  request.Password = command.Password;
  request.BaseFolder = command.ArchivePathPrefix;
  // Only the two extracting kinds write files, so only they get the destination folder; test,
  // print and any other kind get an empty one.
  const bool toFiles = kind == CommandKind::Extract || kind == CommandKind::ExtractWithPaths;
  request.DestinationFolder = toFiles ? record.DestinationFolder : std::string();
  // WithPaths is true for every kind except plain Extract, so test and print also get it.
  request.WithPaths = kind != CommandKind::Extract;
  request.Test = kind == CommandKind::Test;
  request.Print = kind == CommandKind::Print;
  request.Update = command.UpdateOnly;
  request.Freshen = command.FreshenOnly;
  // The overwrite mode becomes two flags; any mode other than OVERWRITE_ALL or OVERWRITE_SKIP
  // leaves both false.
  request.OverwriteAll = command.OverwriteMode == OVERWRITE_ALL;
  request.SkipExisting = command.OverwriteMode == OVERWRITE_SKIP;
  request.ClearArchiveAttribute = command.ResetArchiveAttribute;
  request.KeepBroken = command.KeepBrokenFiles;
  request.LowerCase = command.NameCase == NAMECASE_LOWER;
  request.UpperCase = command.NameCase == NAMECASE_UPPER;
  // Authenticity is set only when the test is skipped; otherwise it keeps the value ExtractRequest
  // starts with.
  if (command.SkipAuthenticityTest) request.Authenticity = AUTHENTICITY_NEVER;
  request.ExclusionMasks = record.ExclusionMasks;
  return request;
}

AddRequest MakeAddRequest(const CommandLineRecord& record, const CommandData& command) {
  AddRequest request;
  request.Archive = record.ArchiveName;
  request.Items = ItemsFromArguments(record.FileArguments);
  request.TempFolder = command.TempFolder;
  request.CommentFile = record.CommentFile;
  request.Sfx = command.SfxWanted;
  request.SfxModule = command.SfxModule;
  request.Recurse = command.RecurseMode;
  // Autodetection wins, then the size if volumes are on, else 0. For example, VolumeSizeAuto
  // false, VolumesOn true and VolumeSize 1457664 give 1457664, while VolumesOn false gives 0
  // whatever VolumeSize holds.
  request.VolumeSize = command.VolumeSizeAuto ? VOLUME_SIZE_AUTO : command.VolumesOn ? command.VolumeSize : 0;
  request.Update = command.UpdateOnly;
  request.Freshen = command.FreshenOnly;
  // The move command reuses the add request, with Move set so the operation knows it is a move.
  request.Move = command.Command == CommandKind::Move;
  request.SolidFlags = command.SolidFlags;
  request.SolidGroupSize = command.SolidGroupSize;
  request.Authenticity = Authenticity(command);
  request.Multimedia = command.Multimedia;
  request.Threads = command.Threads;
  request.RecoveryRecord = command.RecoverySectors;
  request.EraseDisk = command.EraseVolumeDisk;
  request.ArchiveAttributeOnly = command.ArchiveAttrOnly;
  request.ClearArchiveAttribute = command.ResetArchiveAttribute;
  request.StoreLinks = command.StoreLinks != 0;
  request.Method = command.Method;
  request.Dictionary = command.Dictionary;
  request.PathMode = command.PathMode;
  request.Password = command.Password;
  request.PathInsideArchive = command.ArchivePathPrefix;
  request.NoSort = command.NoSolidSort;
  request.OpenShared = command.OpenShared;
  // ArchiveTime becomes two flags; at most one of them is true, and neither is true for any other
  // mode.
  request.KeepArchiveTime = command.ArchiveTime == ARCTIME_KEEP;
  request.LatestTime = command.ArchiveTime == ARCTIME_LATEST;
  request.LowerCase = command.NameCase == NAMECASE_LOWER;
  request.UpperCase = command.NameCase == NAMECASE_UPPER;
  request.Synchronize = command.Synchronize;
  request.NameByDate = command.NameByDate;
  request.DateFormat = command.DatePattern;
  request.ExclusionMasks = record.ExclusionMasks;
  return request;
}

namespace {

// The fields every archive-rewriting request shares: where to work, what to add to the
// rewritten archive, and its time.
template <typename Request>
Request RewriteRequest(const CommandLineRecord& record, const CommandData& command) {
  // Any Request used here must have all six of these fields, or the template does not compile.
  Request request;
  request.CommentFile = record.CommentFile;
  request.TempFolder = command.TempFolder;
  request.Authenticity = Authenticity(command);
  request.RecoveryRecord = command.RecoverySectors;
  request.KeepArchiveTime = command.ArchiveTime == ARCTIME_KEEP;
  request.LatestTime = command.ArchiveTime == ARCTIME_LATEST;
  return request;
}

}  // namespace

DeleteRequest MakeDeleteRequest(const CommandLineRecord& record, const CommandData& command) {
  // Delete keeps the shared rewrite fields, then adds the items to remove and the method and
  // dictionary switches.
  DeleteRequest request = RewriteRequest<DeleteRequest>(record, command);
  request.Items = ItemsFromArguments(record.FileArguments);
  request.Method = command.Method;
  request.Dictionary = command.Dictionary;
  return request;
}

MaintainRequest MakeMaintainRequest(const CommandLineRecord& record, const CommandData& command) {
  // Maintain and sfx requests take only the shared fields; the record's file arguments are not
  // used.
  return RewriteRequest<MaintainRequest>(record, command);
}

SfxRequest MakeSfxRequest(const CommandLineRecord& record, const CommandData& command) {
  return RewriteRequest<SfxRequest>(record, command);
}

}  // namespace qob
