#include "operations/repair/repair_outputs.h"

#include <cerrno>

#include "archive/reader/archive.h"
#include "core/file/file_system.h"
#include "core/prompts/prompts.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

[[noreturn]] void StopCannotCreate(Operation& op, const std::string& name, int error) {
  op.Report(Text(TXT_CANNOT_CREATE, {name}));
  op.ReportSystemError(error);
  op.StopOperation(EXIT_OPEN);
}

}  // namespace

std::string RepairOutputName(const CommandData& cmd, const std::string& name) {
  const std::string& folder = cmd.DestinationFolder;
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool CreateRepairOutput(Operation& op, Archive& damaged, File& output, std::string& name) {
  // Checked before the overwrite prompt, so that no answer and no overwrite mode can
  // truncate the archive that is being repaired.
  if (IsSameFile(damaged, name)) StopCannotCreate(op, name, EEXIST);
  SkipReason skipped = SkipReason::None;
  // Checked again on the final name: the user may rename the output to the archive.
  if (CreateNewFile(output, name, op.OverwriteMode(), &skipped, &damaged)) return true;
  if (skipped != SkipReason::None) return false;
  StopCannotCreate(op, name, errno);
}

}  // namespace qob
