#pragma once
// Making the file, folder or symbolic link an entry is extracted to, beneath the
// destination folder and never through a link.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/file/dos_time.h"
#include "core/file/file.h"
#include "core/file/file_system.h"
#include "core/file/raw_descriptor.h"

namespace qob {

// Where an output is made: the folder that holds it, reached from the destination
// without following a link, its name in that folder, and its disk path for messages.
struct OutputPlace {
  OwnedDescriptor Folder{-1};
  std::string Leaf;
  std::string Name;
  // The name is a symbolic link to a device or a pipe: it is opened as it is, so that
  // the caller's check of the output stops with the write error before anything is
  // written to the device.
  bool OpenExisting = false;
};

// What claiming an output's name came to.
enum class Claim {
  Ready,          // nothing is in the way any more
  Skipped,        // the user or the overwrite mode keeps what is there
  Cancelled,      // the user break stops the operation at its next check
  LinkInPath,     // a folder on the way is a symbolic link; `linkMet` names it
  ArchiveItself,  // what is there is a file the extraction reads
  Failed,         // errno tells why
};

// Opens the folder of `relative` (a disk path, "/" between parts) beneath
// `destination`, making missing folders, and applies the command's overwrite rules to
// whatever already has the output's name. An existing symbolic link (to anything but a
// device or a pipe) or a file with other hard links would make the output change
// another file, which may lie outside the destination: such a name is asked about as
// an existing file is, and then removed, so that the output takes its place and the
// other file stays as it was. A file that the extraction reads (`reading`: the archive
// and its volumes) is never replaced. A name the user types in answer to the question
// is taken as typed; only its last part is never followed.
Claim ClaimOutput(Operation& op, const std::string& destination, const std::string& relative,
                  const std::vector<FileIdentity>& reading, std::int64_t archivedSize, DosTime archivedTime,
                  OutputPlace& place, std::string& linkMet);

// Creates the claimed file (a read-only file that the user agreed to replace is made
// writable first). False with errno on failure.
bool CreateExtractedFile(File& file, const OutputPlace& place);

// Makes the claimed name a symbolic link holding `target`. The link is created, never
// followed: nothing is written through it. False with errno on failure.
bool CreateExtractedLink(const OutputPlace& place, const std::string& target);

// Whether the open output is a regular file. An existing device or named pipe (or a link
// to one) opens as well, but a device is no place to extract to and a pipe that nobody
// reads would hold the operation for ever.
bool IsRegularOutput(const File& file);

}  // namespace qob
