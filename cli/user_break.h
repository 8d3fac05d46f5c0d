#pragma once
// Ctrl+C (and a hang-up or a polite kill) asks the running operation to stop, so that it
// ends the way a Cancel ends it: unfinished outputs deleted, exit code 255. A second
// signal of the same kind ends the program at once.

#include "formats/interfaces/command_host.h"

namespace qob {

void InstallUserBreakHandlers(CommandHost& host);

}  // namespace qob
