#pragma once
// The command object of one archive type: it runs the requests of the window and the
// command line on archives of that type. Every action returns the exit code of what it
// ran (0 success, exit_code.h). A type that cannot do an action keeps the base's slot,
// which says "The command is not supported for this type of archive" and returns the
// user error: a command must never look as if it had succeeded when nothing was done.

#include <string>

#include "formats/interfaces/archive_types.h"
#include "formats/interfaces/command_host.h"
#include "formats/interfaces/requests.h"

namespace qob {

class ArcCommand {
 public:
  explicit ArcCommand(CommandHost& host) : Host(host) {}
  virtual ~ArcCommand() = default;
  ArcCommand(const ArcCommand&) = delete;
  ArcCommand& operator=(const ArcCommand&) = delete;

  // Extracts or tests the requested entries.
  virtual int Extract(const ExtractRequest& request) { return NotSupported(request.Archive); }
  // Adds files to a new or an existing archive.
  virtual int Add(const AddRequest& request) { return NotSupported(request.Archive); }
  virtual int Delete(const DeleteRequest& request) { return NotSupported(request.Archive); }
  virtual int Repair(const RepairRequest& request) { return NotSupported(request.Archive); }
  // The SupportedOp bits the window may offer for the open archive.
  virtual unsigned GetSupportedOps(const ArchiveInfo& info) const { return 0; }
  // The archive comment as stored; empty when there is none or it cannot be read.
  virtual std::string GetComment(const std::string& archiveName) { return {}; }
  // Replaces the archive comment with the text of the request's comment file.
  virtual int SetComment(const MaintainRequest& request) { return NotSupported(request.Archive); }
  virtual int ConvertToSfx(const SfxRequest& request) { return NotSupported(request.Archive); }

 protected:
  // "%s: The command is not supported for this type of archive"; the user error.
  int NotSupported(const std::string& archiveName);

  CommandHost& Host;
};

}  // namespace qob
