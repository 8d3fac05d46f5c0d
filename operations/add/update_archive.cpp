#include "operations/add/add.h"
#include "operations/add/archive_update.h"

namespace qob {

void UpdateArchive(Operation& op) {
  ArchiveUpdate update(op);
  update.Run();
}

}  // namespace qob
