#pragma once
// The self-extracting modules that come with the program: read-only files looked up in
// the program's folder, then in the installed module and data folders (program_files.h).

#include <string>

namespace qob {

// The module file name of a format's default module: "basic.sfx" for QOB, "zipgui.sfx"
// for ZIP; empty for the others, which have none.
std::string DefaultSfxModuleName(int format);

// Where a module shipped with the program lies: the program's folder when the file is
// there, else <prefix>/libexec/ambrix, else <prefix>/share/ambrix beside the program's
// bin folder, else the program's folder (where the error about its absence then points).
std::string ProgramModulePath(const std::string& fileName);

// The full path of the format's default module; empty when the format has none.
std::string DefaultSfxModule(int format);

// A module named on a command line: "*" or empty is the format's default; a name that
// exists relative to the current folder becomes its full path; any other name is a
// module shipped with the program.
std::string ResolveSfxModule(const std::string& module, int format);

}  // namespace qob
