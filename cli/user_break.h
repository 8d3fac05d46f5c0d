#pragma once
// Ctrl+C (and a hang-up or a polite kill) asks the running operation to stop, so that it
// ends the way a Cancel ends it: unfinished outputs deleted, exit code 255. The first
// signal always ends the program: when the operation has not stopped CLEAN_STOP_SECONDS
// later (it waits in a call that never looks at the break), the program ends at once
// with 255; work files it leaves are removed by the next run that writes beside them. A
// second signal of the same kind ends the program at once. A closed output pipe
// (SIGPIPE) is ignored: writing to it fails, and only the output is lost.

#include "formats/interfaces/command_host.h"

namespace qob {

inline constexpr unsigned CLEAN_STOP_SECONDS = 3;

void InstallUserBreakHandlers(CommandHost& host);

}  // namespace qob
