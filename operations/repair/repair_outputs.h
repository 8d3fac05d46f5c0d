#pragma once
// Creating the repair command's outputs.

#include <string>

#include "core/file/file.h"
#include "core/operation/operation.h"

namespace qob {

class Archive;

// "name" inside Cmd.DestinationFolder when that is set, else in the current folder.
std::string RepairOutputName(const CommandData& cmd, const std::string& name);

// Creates the output with the overwrite prompt; false when the user declined to
// overwrite an existing file (the step then ends quietly). An output that cannot be
// created, or whose name is the damaged archive itself (creating it would destroy what
// is being repaired), is reported ("Cannot create %s") and stops the operation with the
// open error. `name` may change when the user renames.
bool CreateRepairOutput(Operation& op, Archive& damaged, File& output, std::string& name);

}  // namespace qob
