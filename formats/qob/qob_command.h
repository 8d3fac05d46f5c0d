#pragma once
// QobCommand: runs the requests of the window and the command line on QOB archives.
// Each action turns its request into the command data of the QOB core (qob_switches.h)
// and runs the core's operation in the common frame (qob_operation_frame.h).

#include <string>

#include "core/operation/operation.h"
#include "formats/interfaces/arc_command.h"

namespace qob {

// The room for an archive comment read for the window.
inline constexpr std::size_t MAX_COMMENT_READ = 65536;

class QobCommand : public ArcCommand {
 public:
  explicit QobCommand(CommandHost& host) : ArcCommand(host) {}

  int Extract(const ExtractRequest& request) override;
  int Add(const AddRequest& request) override;
  int Delete(const DeleteRequest& request) override;
  int Repair(const RepairRequest& request) override;
  // Test and SFX for a locked archive; test, protect, lock and SFX for a volume;
  // everything otherwise.
  unsigned GetSupportedOps(const ArchiveInfo& info) const override;
  std::string GetComment(const std::string& archiveName) override;
  int SetComment(const MaintainRequest& request) override;
  int ConvertToSfx(const SfxRequest& request) override;

  // Lock and protect: the main window and the command line call these directly, after
  // the shell has completed the request.
  int LockArchive(const MaintainRequest& request);
  int ProtectArchive(const MaintainRequest& request);
};

}  // namespace qob
