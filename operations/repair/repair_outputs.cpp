#include "operations/repair/repair_outputs.h"

#include <sys/stat.h>

#include <cerrno>

#include "archive/reader/archive.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "operations/prompts/prompts.h"

namespace qob {

namespace {

bool IsSameFile(File& open, const std::string& name) {
  struct stat openStat;
  struct stat nameStat;
  if (fstat(open.Descriptor(), &openStat) != 0 || stat(name.c_str(), &nameStat) != 0) return false;
  return openStat.st_dev == nameStat.st_dev && openStat.st_ino == nameStat.st_ino;
}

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
  if (CreateNewFile(output, name, op.Cmd.OverwriteMode, &skipped)) return true;
  if (skipped != SkipReason::None) return false;
  StopCannotCreate(op, name, errno);
}

}  // namespace qob
