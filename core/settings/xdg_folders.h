#pragma once
// Where the program keeps the files it writes for the user: settings under the
// configuration folder, the log under the state folder, as the freedesktop base
// directory rules place them.

#include <string>

namespace qob {

// $XDG_CONFIG_HOME, else $HOME/.config. A relative value of the variable is ignored, as
// the base directory rules ask: it would depend on the current folder.
std::string ConfigHome();

// $XDG_STATE_HOME, else $HOME/.local/state, with the same rule.
std::string StateHome();

// Creates the folder and any missing parents, new ones readable by the user only.
// True when the folder exists afterwards.
bool MakeFolders(const std::string& folder);

// The folder part of a path ("." for a bare name).
std::string ParentFolder(const std::string& path);

}  // namespace qob
