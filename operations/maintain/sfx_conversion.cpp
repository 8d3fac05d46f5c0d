// Converting archives to self-extracting ones: "<name>.run" gets the module, then the
// archive's header and blocks as they are. The archive itself stays.

#include <optional>
#include <utility>

#include "archive/format/qob_format.h"
#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "core/file/archive_lock.h"
#include "core/file/file_system.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"
#include "core/text/paths.h"
#include "operations/add/finish_hooks.h"
#include "operations/add/sfx_module.h"
#include "operations/add/work_archive.h"
#include "operations/maintain/maintain.h"
#include "operations/maintain/old_blocks.h"
#include "operations/maintain/rewrite_steps.h"

namespace qob {

namespace {

constexpr std::uint8_t MIN_SFX_VERSION = 16;
constexpr std::uint8_t MAX_SFX_VERSION = 26;

// The DOS modules decode with a 64 KB window only.
bool IsDosModule(const std::string& module) {
  const std::string_view name = FileNamePart(module);
  return StartsWithNoCase(name, "dos") || StartsWithNoCase(name, "idos");
}

// Where the conversion of one archive writes.
enum class TargetKind { Skipped, NewFile, InPlace };

class SfxConversion {
 public:
  SfxConversion(Operation& op, const std::string& module) : Op(op), Module(module), Old(op), Target(op) {}

  void Run(const std::string& name) {
    Op.CurrentArchiveName = name;
    if (!OpenSource(name)) return;
    const std::vector<OldBlock> blocks = ListOldBlocks(Op, Old);
    // Every entry is checked before anything is written, so that a conversion the module
    // cannot take leaves no target behind, and an existing one untouched.
    for (const OldBlock& block : blocks)
      if (block.Type == BLOCK_FILE && !EntryFits(block.Header)) return;

    std::string targetName = ReplaceExtension(name, SFX_EXTENSION);
    const TargetKind kind = OpenTarget(name, targetName);
    if (kind == TargetKind::Skipped) return;
    ShowArchiveAction(Op, targetName, false);
    const FinishingBlocks finishing = RewriteFinishing(Op, Old, blocks, Op.Cmd.RecoverySectors);
    CopySfxModule(Op, Module, Target);
    Target.CopyHead(&Old);
    ForEachKeptBlock(
        blocks, [](const OldBlock&) { return true; },
        [&](const OldBlock& block) { CopyBlockAsItIs(Op, Old, Target, block); });
    if (kind == TargetKind::InPlace) {
      ReplaceWithWorkArchive(Op, Target, Old, finishing);
    } else {
      FinishNewFile(finishing);
    }
  }

 private:
  bool OpenSource(const std::string& name) {
    // A link is followed, so that a conversion in place replaces the file it names. The
    // lock is taken for every conversion: one in place is a rewrite like any other.
    const std::string path = ResolvedArchivePath(name);
    Lock.Take(Op, path);
    if (!Old.Open(path)) {
      const int error = errno;
      Op.Report(Text(TXT_CANNOT_OPEN, {name}));
      Op.ReportSystemError(error);
      Op.RaiseExitCode(EXIT_OPEN);
      return false;
    }
    if (!Old.CheckFormat(false)) {
      if (Old.HeaderChecksumOk) Op.ReportForArchive(LoadText(TXT_UNKNOWN_FORMAT));
      Op.RaiseExitCode(EXIT_FATAL);
      return false;
    }
    int refusal = 0;
    if (Old.OldFormat) {
      refusal = TXT_CANNOT_CONVERT_OLD;
    } else if (Old.NotFirstVolume) {
      refusal = TXT_NOT_FIRST_VOLUME;
    }
    if (refusal == 0) return true;
    Op.ReportForArchive(LoadText(refusal));
    Op.RaiseExitCode(EXIT_LOCKED);
    return false;
  }

  bool EntryFits(const FileHeaderRecord& header) {
    if (header.UnpVer < MIN_SFX_VERSION || header.UnpVer > MAX_SFX_VERSION) {
      Op.ReportForArchive(Text(TXT_UNKNOWN_METHOD_ABORTED, {header.WorkingName}));
      Op.RaiseExitCode(EXIT_FATAL);
      return false;
    }
    const std::uint16_t dictionary = header.Flags & LHD_DICT_MASK;
    if (IsDosModule(Module) && dictionary != 0 && dictionary != LHD_DIRECTORY) {
      Op.ReportForArchive(LoadText(TXT_DOS_SFX_64K_ONLY));
      Op.RaiseExitCode(EXIT_USER_ERROR);
      return false;
    }
    return true;
  }

  // The target is created with the overwrite question. A target that is the archive
  // itself (an archive that is self-extracting already) cannot be truncated while it is
  // read: it is then rebuilt in a work file that takes its place when complete.
  TargetKind OpenTarget(const std::string& source, std::string& targetName) {
    while (IsSameFile(source, targetName)) {
      int mode = Op.OverwriteMode();
      if (mode == OVERWRITE_SKIP) return TargetKind::Skipped;
      if (mode == OVERWRITE_ALL) break;
      const OverwriteAnswer answer = AskOverwrite(Op, targetName);
      if (answer == OverwriteAnswer::No) return TargetKind::Skipped;
      if (answer == OverwriteAnswer::Cancel) Op.StopOperation(EXIT_USER_BREAK);
      if (answer != OverwriteAnswer::Rename) break;
    }
    if (IsSameFile(source, targetName)) {
      CreateWorkArchive(Op, Target, Old.Name(), false);
      return TargetKind::InPlace;
    }
    SkipReason skipped = SkipReason::None;
    if (CreateNewFile(Target, targetName, Op.OverwriteMode(), &skipped)) return TargetKind::NewFile;
    if (skipped == SkipReason::None) {
      const int error = errno;
      Op.ReportForArchive(Text(TXT_CANNOT_CREATE, {targetName}));
      Op.ReportSystemError(error);
      Op.RaiseExitCode(EXIT_FATAL);
    }
    return TargetKind::Skipped;
  }

  void FinishNewFile(const FinishingBlocks& finishing) {
    AddFinishingBlocks(Op, Target, finishing);
    if (Op.Cmd.ArchiveTime == ARCTIME_KEEP) Target.SetModTime(Old.GetModTime());
    if (!Target.Flush()) Op.RaiseError(ErrorKind::Write, EXIT_WRITE);
    ProgressCounters::Written written{Target.Name(), -1, Target.Length()};
    Target.CloseVolume();
    Op.Progress().AddWritten(std::move(written));
  }

  Operation& Op;
  const std::string& Module;
  ArchiveLock Lock;
  Archive Old;
  Archive Target;
};

}  // namespace

void BuildSfxArchive(Operation& op) {
  const std::string module = SfxModulePath(op.Cmd);
  for (const std::string& name : CommandArchives(op.Cmd)) {
    op.CheckUserBreak();
    SfxConversion(op, module).Run(name);
  }
}

}  // namespace qob
