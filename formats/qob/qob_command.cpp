/*
 * Each action hands RunQobOperation two lambdas: the first fills the core's CommandData from the
 * request through a Set*Switches helper, the second runs the core operation on the resulting
 * Operation, and the frame's int result is returned. GetComment uses the same frame but sets the
 * archive name itself, reads the comment inside the operation and returns that text instead of the
 * frame's result. GetSupportedOps decides from the archive info alone, without running anything.
 */
#include "formats/qob/qob_command.h"

#include "archive/reader/archive.h"
#include "formats/qob/qob_operation_frame.h"
#include "formats/qob/qob_switches.h"
#include "operations/add/add.h"
#include "operations/extract/extract.h"
#include "operations/repair/repair.h"
#include "operations/maintain/maintain.h"

namespace qob {

int QobCommand::Extract(const ExtractRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetExtractSwitches(request, command); },
      [](Operation& op) { ExtractArchives(op); });
}

int QobCommand::Add(const AddRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetAddSwitches(request, command); },
      [](Operation& op) { UpdateArchive(op); });
}

int QobCommand::Delete(const DeleteRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetDeleteSwitches(request, command); },
      [](Operation& op) { DeleteEntries(op); });
}

int QobCommand::Repair(const RepairRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetRepairSwitches(request, command); },
      [](Operation& op) { RepairCommand(op); });
}

unsigned QobCommand::GetSupportedOps(const ArchiveInfo& info) const {
  // Checked before Volume, so a locked volume also gets only OP_TEST | OP_SFX.
  if (info.Locked) return OP_TEST | OP_SFX;
  // An unlocked volume loses delete and comment but keeps protect and lock.
  if (info.Volume) return OP_TEST | OP_PROTECT | OP_LOCK | OP_SFX;
  return OP_TEST | OP_DELETE | OP_COMMENT | OP_PROTECT | OP_LOCK | OP_SFX;
}

std::string QobCommand::GetComment(const std::string& archiveName) {
  std::string comment;
  // The frame's result is dropped; any failure shows only as an empty comment.
  RunQobOperation(
      Host,
      [&](CommandData& command) {
        command.ArchiveName = archiveName;
        // The name goes in both as the single archive and as the only entry of the name list.
        command.ArchiveNames.Add(archiveName);
      },
      [&](Operation& op) {
        Archive archive(op);
        // The comment is read only when both the open and the format check succeed; otherwise it
        // stays empty.
        if (archive.Open(archiveName) && archive.CheckFormat(false))
          comment = archive.ReadArchiveComment(MAX_COMMENT_READ);
      });
  return comment;
}

int QobCommand::SetComment(const MaintainRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetCommentSwitches(request, command); },
      [](Operation& op) { SetArchiveComment(op); });
}

int QobCommand::ConvertToSfx(const SfxRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetSfxSwitches(request, command); },
      [](Operation& op) { BuildSfxArchive(op); });
}

int QobCommand::LockArchive(const MaintainRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetLockSwitches(request, command); },
      [](Operation& op) { ApplyLock(op); });
}

int QobCommand::ProtectArchive(const MaintainRequest& request) {
  return RunQobOperation(
      Host, [&](CommandData& command) { SetProtectSwitches(request, command); },
      [](Operation& op) { ApplyProtection(op); });
}

}  // namespace qob
