/*
 * Works out the per-user base folders from environment variables, with fallbacks under the home
 * folder, and creates chains of folders. ConfigHome and StateHome go through BaseFolder, which
 * falls back to HomeFolder. MakeFolders uses ParentFolder to create the missing parents first.
 */
#include "core/settings/xdg_folders.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace qob {

namespace {

// The user's home: $HOME, else the password database entry.
std::string HomeFolder() {
  // An empty HOME is treated like an unset one.
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  // If the entry does not fit this fixed buffer, getpwuid_r fails and the empty string is
  // returned.
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr)
    return found->pw_dir;
  // With no home known, callers get paths rooted at "/", such as "/.config".
  return "";
}

std::string BaseFolder(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  // Only an absolute value is used; a value like "cfg" falls back as if unset.
  if (value != nullptr && value[0] == '/') return value;
  return HomeFolder() + fallbackUnderHome;
}

}  // namespace

std::string ConfigHome() {
  return BaseFolder("XDG_CONFIG_HOME", "/.config");
}

std::string StateHome() {
  return BaseFolder("XDG_STATE_HOME", "/.local/state");
}

std::string ParentFolder(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool MakeFolders(const std::string& folder) {
  struct stat st;
  // An existing non-folder at the path fails at once rather than being replaced.
  if (stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = ParentFolder(folder);
  // The recursion stops at "/", whose parent is itself, or at a bare relative name, whose parent
  // is ".".
  if (parent != folder && parent != "." && !MakeFolders(parent)) return false;
  // Another program may create it between the check and here: that is success too.
  if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return false;
}

}  // namespace qob
