/*
 * Maps between Windows attribute bits and Linux modes: stat results become attribute bits, the
 * read-only bit becomes write permission, and an entry's stored host and attributes become the
 * permissions of an extracted file. ProcessUmask reads the mask from the kernel's status text and
 * only falls back to setting and restoring it. The four-argument EntryPermissions looks up the
 * umask for Unix entries only; callers that handle many entries read it once and pass it to the
 * five-argument form.
 */
#include "core/file/file_attributes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace qob {

namespace {

// The last path component without trailing slashes: "a/b/" gives "b"; an empty path or one made
// only of slashes comes back unchanged.
std::string LastPart(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path;
  std::size_t slash = path.rfind('/', end);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end + 1 - start);
}

// The mask as the kernel reports it; setting it to read it back would change it for a
// moment under every other thread of the process.
std::optional<mode_t> UmaskFromProc() {
  const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (status < 0) return std::nullopt;
  char buffer[4096];
  // One read of up to 4095 bytes, leaving room for the terminating zero that strtoul relies on.
  const ssize_t got = read(status, buffer, sizeof buffer - 1);
  close(status);
  if (got <= 0) return std::nullopt;
  buffer[got] = '\0';
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  const std::size_t at = text.find("Umask:");
  if (at == std::string_view::npos) return std::nullopt;
  // The value after the six characters of "Umask:" is octal; strtoul skips the spaces before it
  // and stops at the line end.
  return static_cast<mode_t>(std::strtoul(buffer + at + 6, nullptr, 8) & 0777);
}

}  // namespace

mode_t ProcessUmask() {
  if (std::optional<mode_t> mask = UmaskFromProc()) return *mask;
  // umask sets a mask and returns the old one, so the old one is put straight back; between the
  // two calls the process briefly has 022.
  const mode_t mask = umask(022);
  umask(mask);
  return mask;
}

mode_t EntryPermissions(std::uint8_t hostOS, std::uint32_t attr, mode_t current, bool folder) {
  return EntryPermissions(hostOS, attr, current, folder, hostOS == UNIX_ENTRY_HOST ? ProcessUmask() : 0);
}

mode_t EntryPermissions(std::uint8_t hostOS, std::uint32_t attr, mode_t current, bool folder, mode_t umask) {
  // Unix entry: attr 0104755 with umask 022 gives 0755; the & 0777 drops the type bits and setuid,
  // setgid and sticky.
  if (hostOS == UNIX_ENTRY_HOST) return static_cast<mode_t>(attr & 0777) & ~umask;
  current &= 0777;
  if (folder) return current;
  // current 0644: read-only gives 0444, otherwise 0644 | 0200 = 0644; current 0444 without
  // read-only gives 0644.
  return (attr & FILE_ATTR_READONLY) != 0 ? current & ~static_cast<mode_t>(0222) : current | S_IWUSR;
}

std::uint32_t AttributesFromStat(const struct stat& st, const std::string& path) {
  std::string name = LastPart(path);
  std::uint32_t attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= FILE_ATTR_FOLDER;
  else if (S_ISREG(st.st_mode))
    attr |= FILE_ATTR_ARCHIVE;
  if ((st.st_mode & S_IWUSR) == 0) attr |= FILE_ATTR_READONLY;
  // "." and ".." name folders rather than dot-files, so they are never hidden.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= FILE_ATTR_HIDDEN;
  return attr;
}

std::uint32_t GetFileAttr(const std::string& name) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return INVALID_FILE_ATTR;
  return AttributesFromStat(st, name);
}

bool SetFileAttr(const std::string& name, std::uint32_t attr) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  // 07777 keeps setuid, setgid and sticky, so the chmod below does not clear them.
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attr & FILE_ATTR_READONLY) != 0 ? mode & ~static_cast<mode_t>(0222) : mode | S_IWUSR;
  // Already as wanted: true without calling chmod.
  if (wanted == mode) return true;
  return chmod(name.c_str(), wanted) == 0;
}

}  // namespace qob
