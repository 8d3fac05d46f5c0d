/*
 * Runs an archive update through ArchiveUpdate, using the command's own add pipeline unless a
 * caller supplies one.
 */
#include "operations/add/add.h"
#include "operations/add/archive_update.h"

namespace qob {

void UpdateArchive(Operation& op) {
  UpdateArchiveWith(op, AddPipeline::ForCommand(op.Cmd));
}

void UpdateArchiveWith(Operation& op, const AddPipeline& pipeline) {
  ArchiveUpdate update(op, pipeline);
  update.Run();
}

}  // namespace qob
