#pragma once
// ZipCommand: runs the requests of the window and the command line on ZIP archives.
// Each action fills the operation's command data from its request as the QOB side does
// (qob_switches.h) and runs the ZIP engine (extraction over libzip, the archive update
// in zip_update.h) in the common operation frame.

#include <string>

#include "formats/interfaces/arc_command.h"

namespace qob {

class ZipCommand : public ArcCommand {
 public:
  explicit ZipCommand(CommandHost& host) : ArcCommand(host) {}

  int Extract(const ExtractRequest& request) override;
  int Add(const AddRequest& request) override;
  int Delete(const DeleteRequest& request) override;
  // The -FF rebuild into "_reconst.zip" (zip_repair.h).
  int Repair(const RepairRequest& request) override;
  // Test, delete, comment and conversion to a self-extracting file.
  unsigned GetSupportedOps(const ArchiveInfo& info) const override;
  std::string GetComment(const std::string& archiveName) override;
  int SetComment(const MaintainRequest& request) override;
  // The module in front of the ZIP data (zip_sfx.h). A conversion that follows another
  // command (-sfx) deletes the plain archive when it succeeded, and leaves an archive
  // that has a module already as it is.
  int ConvertToSfx(const SfxRequest& request) override;
};

// The archive comment: the bytes behind the last end record (searched in the last
// 33024 bytes) whose comment length is not 0, as many as it gives or as there are.
std::string ReadZipComment(const std::string& archiveName);

}  // namespace qob
