#pragma once
// The extraction or test of a module's archive as one operation, the way qob runs
// one: the command data from the request, the stops caught, and qob's closing summary.

#include <functional>

#include "core/operation/operation.h"
#include "sfx/common/sfx_run.h"

namespace qob {

// Runs extract (the format's extraction of Cmd.ArchiveName) and returns the exit code.
int RunSfxExtraction(SfxConsole& ui, const ModuleRequest& request,
                     const std::function<void(Operation&)>& extract);

}  // namespace qob
