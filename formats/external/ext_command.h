#pragma once
// ExtCommand: the command object of the archive types that external archivers handle
// (CAB, ARJ, LZH). Each request expands the type's template (ext_templates.h) for as
// many runs as its names need, starts the tool for each run and checks its exit code.
// Extraction runs the tool in a private folder inside the destination and moves what it
// wrote into place under the extraction's own name rules (extraction_staging.h).

#include <string>
#include <vector>

#include "formats/external/ext_templates.h"
#include "formats/interfaces/arc_command.h"

namespace qob {

class ExtCommand : public ArcCommand {
 public:
  // For the format index FMT_CAB, FMT_ARJ or FMT_LZH.
  ExtCommand(CommandHost& host, int format);

  int Extract(const ExtractRequest& request) override;
  int Delete(const DeleteRequest& request) override;
  // The operations whose template is not empty.
  unsigned GetSupportedOps(const ArchiveInfo& info) const override;
  // ARJ archives only; the others keep no comment the tools could give.
  std::string GetComment(const std::string& archiveName) override;
  int SetComment(const MaintainRequest& request) override;
  int ConvertToSfx(const SfxRequest& request) override;

 private:
  struct Run {
    ExtOperation Operation;
    std::string Archive;
    std::vector<ListItem> Entries;
    std::string Password;
    std::string Folder;  // where the tool runs; empty: the current folder
  };
  // Whether the operation can run at all: its template exists (else 940) and its tool is
  // installed (else the message naming the Debian package). The exit code when it cannot.
  int CheckRunnable(ExtOperation operation, const std::string& archive);
  // Every run of one request; the exit code.
  int RunAll(const Run& run);

  const int Format;
  const ExtTemplates& Templates;
};

}  // namespace qob
