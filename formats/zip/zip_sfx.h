#pragma once
// Self-extracting ZIP files, named by SfxArchiveName (x.zip -> x.run): the module
// (Cmd.SfxModule, else the ZIP default "zipgui.sfx"; a program for this system, as
// IsProgramForThisSystem checks) in front of the archive's ZIP data, copied byte for byte, with every
// offset of the directory moved by what now stands in front of it (the -A adjustment),
// so that the file is a ZIP archive as it stands. The ZIP data of an archive that has a
// module already is taken without it. The file is built in a work file "ziXXXXXX" (in
// the temporary folder, or beside the target), synced, and renamed to the target, which
// is asked about when it exists; a user break or an error leaves no work file and every
// existing file as it was. The archive itself stays.

#include <string>

#include "core/operation/operation.h"

namespace qob {

// Converts Cmd.ArchiveName. -z sets the comment of the new file; -tk gives it the
// archive's time, -tl the newest entry's. False when the user kept an existing target.
bool ConvertZipToSfx(Operation& op);

}  // namespace qob
