#pragma once
// Reaching a place beneath a destination folder without following any symbolic link on
// the way. An output's folders may already exist in the destination, made by the user,
// by another program or by an earlier entry of the same archive; a link among them
// ("dest/a -> /elsewhere") would carry "a/x.txt" out of the destination. So every folder
// of an output is opened from the destination one part at a time, refusing links, and
// the output is then made relative to the descriptor of its own folder, never by name.

#include <string>
#include <string_view>

#include "core/file/raw_descriptor.h"

namespace qob {

// How the folders are stepped through: the kernel's resolver that refuses links and any
// way out of the starting folder (openat2), or, where that call is missing or forbidden,
// an open of each part that does not follow a link. Both give the same answers; the
// choice exists so that both can be tested.
enum class BeneathWalk { Best, PartByPart };

struct BeneathFolder {
  // The folder reached, or -1: Error then holds the errno of the failure, which is
  // ELOOP when LinkMet names a symbolic link that stood in the way.
  OwnedDescriptor Descriptor{-1};
  int Error = 0;
  std::string LinkMet;  // the link's disk path: the destination followed by its parts
};

// Opens the folder `relative` ("/" between parts; no "." or ".." parts, as extraction's
// names are) beneath `destination` (an empty destination is the current folder). The
// destination itself is taken as the user named it, links and all; each part below it
// must be a real folder. With `create`, the destination and missing parts are made
// (0777 less the umask).
BeneathFolder OpenFolderBeneath(const std::string& destination, std::string_view relative, bool create,
                                BeneathWalk walk = BeneathWalk::Best);

// The disk path of `relative` beneath `destination`, as messages show it.
std::string PathBeneath(const std::string& destination, std::string_view relative);

}  // namespace qob
