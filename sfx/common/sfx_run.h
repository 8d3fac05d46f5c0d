#pragma once
// What both modules do around their format's own extraction: the switches, the folder
// question, the password, Ctrl+C, and the exit code.

#include <functional>
#include <string>

#include "core/operation/stop_request.h"
#include "sfx/common/sfx_console.h"
#include "sfx/common/sfx_switches.h"

namespace qob {

// What a module asks of its format, with the destination and password settled.
struct ModuleRequest {
  std::string Archive;  // the module's own file
  SfxAction Action = SfxAction::Extract;
  std::string Destination;  // extraction only; empty for the current folder
  std::string Password;     // empty when none was given
  bool AssumeYes = false;
};

struct SfxFormat {
  // Prints the archive comment; false (after reporting why, with the exit code in
  // exitCode) when the archive behind the module cannot be read at all.
  std::function<bool(SfxConsole& ui, const std::string& archive, int& exitCode)> ShowComment;
  // Lists, tests or extracts; returns the exit code.
  std::function<int(SfxConsole& ui, const ModuleRequest& request)> Run;
};

// The whole run of a module: main() calls it with its arguments.
int RunSfxModule(int argc, char** argv, const SfxFormat& format);

// What a Ctrl+C (or a hang-up or a polite kill) sets: the run stops as a Cancel stops it.
StopToken SfxBreakToken();

}  // namespace qob
