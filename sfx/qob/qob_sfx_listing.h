#pragma once
// -l of the QOB module: the entries of the archive behind the module and of the
// volumes after it, one line each (size, time, name), and a closing count.

#include <string>

#include "sfx/common/sfx_console.h"

namespace qob {

// Returns the exit code: 0, or the reader's code for an archive it cannot walk.
int ListQobArchive(SfxConsole& ui, const std::string& archiveName);

}  // namespace qob
