#pragma once
// The names extraction gives entries: the entry's own name made safe, and the disk path
// of its output under the destination folder.

#include <string>
#include <string_view>

namespace qob {

// The entry name (archive form, "\" between folders) reduced to something that can only
// name a place below the folder it is extracted to: cut at a zero byte, root and drive
// prefixes taken off (StripRootPrefix), then every "..", "." and empty folder part
// dropped, wherever it stands. Empty when nothing is left; such an entry names no file.
std::string SafeEntryName(std::string_view workingName);

// What the output of an entry is called inside the destination folder, still in archive
// form: the entry name less the archive path prefix (a folder inside the archive: an
// entry in that folder loses it and the separators after it), and with `nameOnly` (the
// "E" command) only its last part. Empty when nothing is left, as for the entry that is
// the prefix folder itself.
std::string OutputNameOf(std::string_view entryName, std::string_view archivePathPrefix, bool nameOnly);

// The disk path of an archive-form name under the destination folder ("\" becomes "/";
// an empty folder is the current one).
std::string DiskPathOf(std::string_view destinationFolder, std::string_view archiveName);

}  // namespace qob
