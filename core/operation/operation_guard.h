#pragma once
// The catch that every front end's operation runs inside, so that a failing operation
// returns its exit code to the window, the console or a self-extracting module instead
// of ending the program: a stop carries its outcome (the core has reported why), a failed
// allocation says so, and a failure the core did not foresee is named for the archive.

#include <functional>

#include "core/operation/operation.h"

namespace qob {

// Runs body; whatever it throws becomes op's exit code.
void RunGuarded(Operation& op, const std::function<void()>& body);

}  // namespace qob
