// Handing requests to the command objects, after completing them from the settings.

#include "core/file/removable_disk.h"
#include "core/operation/command_data.h"
#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/settings_table.h"
#include "formats/interfaces/sfx_modules.h"
#include "formats/qob/qob_command.h"
#include "formats/shell/archive_shell.h"
#include "formats/shell/comment_text.h"

namespace qob {

// An index outside the table, or a slot with no command object, is reported once as "not
// supported" for that archive. The callers then return EXIT_USER_ERROR without running anything.
ArcCommand* ArchiveShell::CommandFor(int format, const std::string& archiveName) {
  ArcCommand* command = format >= 0 && format < FORMAT_COUNT ? Slots[format].Command.get() : nullptr;
  if (!command) Host.Ui().AddDiagnostic({archiveName, LoadText(TXT_COMMAND_NOT_SUPPORTED), true});
  return command;
}

// An empty setting returns early, before any removable-disk check. For example, with "/tmp/q" set,
// TempRemovableOnly on and the archive on a fixed disk, the result is empty, so the archive's own
// folder is used.
std::string ArchiveShell::GetTempFolder(const std::string& archiveName) const {
  const SettingsView settings = Host.Settings().Read();
  std::string folder = settings.ReadText(SETTING_PATHS_TEMP_FOLDER);
  if (folder.empty()) return {};
  // A temporary archive on the hard disk spares a slow removable one the work; for an
  // archive elsewhere its own folder is just as good.
  if (settings.ReadNumber(SETTING_PATHS_TEMP_REMOVABLE_ONLY) && !IsRemovableDrive(archiveName)) return {};
  return folder;
}

// This reads the same setting that CompleteAddRequest reads through its own settings view.
std::string ArchiveShell::DefaultCommentFile() const {
  return Host.Settings().ReadText(SETTING_PATHS_COMMENT_NAME);
}

// Only an exact "*" is replaced. An empty name stays empty, so SetSfxIfNamed still makes no SFX,
// and a named module is kept as it is.
void ArchiveShell::ResolveStarModule(std::string& module, int format) {
  if (module == "*") module = DefaultSfxModule(format);
}

// Every step only fills a gap or adds a bit, so switches the request already carries always stand.
void ArchiveShell::CompleteAddRequest(AddRequest& request) const {
  const SettingsView settings = Host.Settings().Read();
  if (request.VolumeSize > 0) {
    // Volumes are where damage is most likely: each gets a recovery record and, in a
    // solid archive, a solid stream of its own unless the settings say otherwise.
    if (request.RecoveryRecord == RECOVERY_NONE && settings.ReadNumber(SETTING_COMPRESSION_VOLUME_RECOVERY))
      request.RecoveryRecord = RECOVERY_DEFAULT_SIZE;
    // SolidFlags of 0 means not solid, so no per-volume bit is added. A request that already has
    // the bit is left alone.
    if (request.SolidFlags != 0 && !(request.SolidFlags & SOLID_PER_VOLUME) &&
        settings.ReadNumber(SETTING_COMPRESSION_VOLUME_INDEPENDENT))
      request.SolidFlags |= SOLID_PER_VOLUME;
  }
  // A temporary folder the command named (-w) stands; the setting fills only a gap.
  if (request.TempFolder.empty()) request.TempFolder = GetTempFolder(request.Archive);
  // This reads the comment-name setting directly, without DefaultCommentFile.
  if (request.CommentFile.empty()) request.CommentFile = settings.ReadText(SETTING_PATHS_COMMENT_NAME);
  // The default module follows the Qob flag, the same flag AddFiles uses to pick the command
  // object. A module named by the request is kept.
  if (request.Sfx && request.SfxModule.empty())
    request.SfxModule = DefaultSfxModule(request.Qob ? FMT_QOB : FMT_ZIP);
}

// A negative Format falls back to the current archive's format, but only for resolving "*".
void ArchiveShell::CompleteDeleteRequest(DeleteRequest& request) const {
  if (request.TempFolder.empty()) request.TempFolder = GetTempFolder(request.Archive);
  if (request.CommentFile.empty()) request.CommentFile = DefaultCommentFile();
  ResolveStarModule(request.SfxModule, request.Format >= 0 ? request.Format : Format);
}

// Shared by the comment, lock and protect completions. Unlike the delete completion, the request's
// Format is used as it is.
void ArchiveShell::CompleteMaintain(MaintainRequest& request) const {
  if (request.TempFolder.empty()) request.TempFolder = GetTempFolder(request.Archive);
  if (request.CommentFile.empty()) request.CommentFile = DefaultCommentFile();
  ResolveStarModule(request.SfxModule, request.Format);
}

void ArchiveShell::CompleteCommentRequest(MaintainRequest& request) const {
  CompleteMaintain(request);
}

// Unlike the other completions, an empty module also gets the default, not only "*".
void ArchiveShell::CompleteSfxRequest(SfxRequest& request) const {
  if (request.TempFolder.empty()) request.TempFolder = GetTempFolder(request.Archive);
  if (request.CommentFile.empty()) request.CommentFile = DefaultCommentFile();
  if (request.SfxModule.empty() || request.SfxModule == "*")
    request.SfxModule = DefaultSfxModule(request.Format);
}

// Authenticity 0 means the request did not say. A value of -1 ("never") is kept even when the
// setting asks for authenticity.
void ArchiveShell::CompleteLockRequest(MaintainRequest& request) const {
  CompleteMaintain(request);
  const SettingsView settings = Host.Settings().Read();
  if (request.Authenticity == 0 && settings.ReadNumber(SETTING_COMPRESSION_AUTH_VER))
    request.Authenticity = 1;
  if (request.RecoveryRecord == RECOVERY_NONE && settings.ReadNumber(SETTING_COMPRESSION_RECOVERY))
    request.RecoveryRecord = RECOVERY_DEFAULT_SIZE;
}

// No recovery setting is read here, because SetProtectSwitches already turns RECOVERY_NONE into
// the default size.
void ArchiveShell::CompleteProtectRequest(MaintainRequest& request) const {
  CompleteMaintain(request);
  if (request.Authenticity == 0 && Host.Settings().ReadNumber(SETTING_COMPRESSION_AUTH_VER))
    request.Authenticity = 1;
}

// Extraction is handed on without completion from the settings.
int ArchiveShell::ExtractFiles(const ExtractRequest& request) {
  ArcCommand* command = CommandFor(request.Format, request.Archive);
  return command ? command->Extract(request) : EXIT_USER_ERROR;
}

// The request is taken by value, so the completed fields never reach the caller's copy. The format
// comes from the Qob flag, not from the current archive.
int ArchiveShell::AddFiles(AddRequest request) {
  CompleteAddRequest(request);
  ArcCommand* command = CommandFor(request.Qob ? FMT_QOB : FMT_ZIP, request.Archive);
  return command ? command->Add(request) : EXIT_USER_ERROR;
}

int ArchiveShell::DeleteFiles(DeleteRequest request) {
  // FMT_NONE means the current archive's format; it is set before completion so that "*" resolves
  // for that format.
  if (request.Format == FMT_NONE) request.Format = Format;
  CompleteDeleteRequest(request);
  ArcCommand* command = CommandFor(request.Format, request.Archive);
  return command ? command->Delete(request) : EXIT_USER_ERROR;
}

// Repair has no completion step, and like AddFiles it picks QOB or ZIP from the Qob flag.
int ArchiveShell::RunRepair(const RepairRequest& request) {
  ArcCommand* command = CommandFor(request.Qob ? FMT_QOB : FMT_ZIP, request.Archive);
  return command ? command->Repair(request) : EXIT_USER_ERROR;
}

// Completion runs before the command object is looked up, even when that object is missing.
int ArchiveShell::WriteComment(MaintainRequest request) {
  CompleteCommentRequest(request);
  ArcCommand* command = CommandFor(request.Format, request.Archive);
  return command ? command->SetComment(request) : EXIT_USER_ERROR;
}

int ArchiveShell::MakeSfx(SfxRequest request) {
  CompleteSfxRequest(request);
  ArcCommand* command = CommandFor(request.Format, request.Archive);
  return command ? command->ConvertToSfx(request) : EXIT_USER_ERROR;
}

// Both the format and the slot are checked. dynamic_cast gives null when the QOB slot holds some
// other ArcCommand, and either failure gives the QOB-only diagnostic.
int ArchiveShell::LockArchive(MaintainRequest request) {
  QobCommand* qob =
      request.Format == FMT_QOB ? dynamic_cast<QobCommand*>(Slots[FMT_QOB].Command.get()) : nullptr;
  if (!qob) {
    Host.Ui().AddDiagnostic({request.Archive, LoadText(TXT_LOCK_QOB_ONLY), true});
    return EXIT_USER_ERROR;
  }
  // The operation text is shown before completion reads the settings and before the lock runs.
  Host.Ui().ShowOperationText(LoadText(TXT_LOCKING_ARCHIVE));
  CompleteLockRequest(request);
  return qob->LockArchive(request);
}

int ArchiveShell::ProtectArchive(MaintainRequest request) {
  QobCommand* qob =
      request.Format == FMT_QOB ? dynamic_cast<QobCommand*>(Slots[FMT_QOB].Command.get()) : nullptr;
  if (!qob) {
    Host.Ui().AddDiagnostic({request.Archive, LoadText(TXT_PROTECT_QOB_ONLY), true});
    return EXIT_USER_ERROR;
  }
  Host.Ui().ShowOperationText(LoadText(TXT_ADDING_RECOVERY_RECORD));
  CompleteProtectRequest(request);
  return qob->ProtectArchive(request);
}

// Unlike CommandFor, a missing command object gives an empty comment without any diagnostic.
std::string ArchiveShell::ArchiveComment(const std::string& archiveName, int format) {
  ArcCommand* command = format >= 0 && format < FORMAT_COUNT ? Slots[format].Command.get() : nullptr;
  return command ? command->GetComment(archiveName) : std::string();
}

// This uses the current archive's name and format, as the last OpenArchive or SetFormat left them.
std::string ArchiveShell::ReadComment() {
  return WithCrLfLineEnds(ArchiveComment(ArchiveName, Format));
}

}  // namespace qob
