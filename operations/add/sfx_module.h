#pragma once
// The self-extracting module put in front of an archive: found as the command names it,
// and checked so that the reader can still find the archive behind it. Adding with -sfx
// and the conversion of an existing archive share it.

#include <string>

#include "core/operation/operation.h"

namespace qob {

class Archive;

// The module file Cmd.SfxModule names ("basic.sfx" when it names none); a bare name
// that is not in the current folder is taken from the program's folder.
std::string SfxModulePath(const CommandData& command);

// Copies the whole module to the start of the empty target and makes its length the
// target's SFX size. A module that cannot be opened stops the operation (6); so does
// one the reader would not find an archive behind (larger than the reader's search, or
// shorter than the marker): "Cannot create %s" with the target's name.
void CopySfxModule(Operation& op, const std::string& module, Archive& target);

}  // namespace qob
