#pragma once
// The frame in which every QOB command runs its operation: begin the operation, fill its
// command data, run the core inside a handler that catches every stop and every other
// exception (so that a failing operation returns to the window or the console instead of
// ending the program), and end the operation, which wipes the password and frees the
// lists, in every case. The operation starts with the host's "all" answers and hands
// them back at its end; it polls the host's stop request and writes its progress
// counters.

#include <functional>
#include <string_view>

#include "core/operation/command_data.h"
#include "core/operation/operation.h"
#include "formats/interfaces/command_host.h"

namespace qob {

using FillCommand = std::function<void(CommandData& command)>;
using RunCore = std::function<void(Operation& op)>;

// Returns the operation's exit code: what it raised, or the code its stop carried.
int RunQobOperation(CommandHost& host, const FillCommand& fill, const RunCore& run);

}  // namespace qob
