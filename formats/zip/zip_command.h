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
  // Test, delete and comment.
  unsigned GetSupportedOps(const ArchiveInfo& info) const override;
  std::string GetComment(const std::string& archiveName) override;
  int SetComment(const MaintainRequest& request) override;
};

// The archive comment: the bytes behind the last end record (searched in the last
// 33024 bytes) whose comment length is not 0, as many as it gives or as there are.
std::string ReadZipComment(const std::string& archiveName);

}  // namespace qob
