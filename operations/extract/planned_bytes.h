#pragma once
// The bytes an extraction or test of one archive will go through, for the operation's
// overall progress: known before the walk from a quick look at the file headers.

#include <cstdint>
#include <string>

#include "core/operation/command_data.h"

namespace qob {

// The unpacked sizes of the archive's entries that the command selects (of every entry
// in a solid archive, whose unselected entries are decoded too). The look is silent: a
// damaged archive is reported by the walk itself, and only what could be read counts.
// Entries of later volumes are not counted.
std::int64_t PlannedBytes(const CommandData& command, const std::string& archiveName);

}  // namespace qob
