#pragma once
// The self-extracting module put in front of an archive: found as the command names it,
// and checked so that the reader can still find the archive behind it. Adding with -sfx
// and the conversion of an existing archive share it.

#include <string>
#include <string_view>

#include "core/operation/operation.h"

namespace qob {

class Archive;

// The module file Cmd.SfxModule names ("basic.sfx" when it names none); a bare name
// that is not in the current folder is taken from the program's folder.
std::string SfxModulePath(const CommandData& command);

// The self-extracting archive a conversion makes of an archive, by the ZIP rule: the
// extension replaced by ".run"; a name without one, or with ".run" already, gets ".run"
// appended (x.zip -> x.run, x -> x.run, x.run -> x.run.run). QOB's own conversion
// replaces the extension only, so that a QOB archive that extracts itself already gets
// its new module in place.
std::string SfxArchiveName(std::string_view archiveName);

// Whether the file is a program this system runs: an ELF file of the same class, byte
// order and machine as the running program's own.
bool IsProgramForThisSystem(const std::string& path);

// Copies the whole module to the start of the empty target, makes its length the
// target's SFX size and gives the target the execute bits the umask allows (0777 less
// the umask): it is a program now. A module that cannot be opened stops the operation
// (6), and so does one that is no program for this system ("%s is not a program for
// this system...", naming the module) and one the reader would not find an archive
// behind (larger than the reader's search, or shorter than the marker: "Cannot create
// %s" with the target's name). An empty module adds nothing and keeps the mode.
void CopySfxModule(Operation& op, const std::string& module, Archive& target);

}  // namespace qob
