#include "core/file/file_attributes.h"

#include <cerrno>

namespace qob {

namespace {

std::string LastPart(const std::string& path) {
  std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path;
  std::size_t slash = path.rfind('/', end);
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end + 1 - start);
}

}  // namespace

std::uint32_t AttributesFromStat(const struct stat& st, const std::string& path) {
  std::string name = LastPart(path);
  std::uint32_t attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= FILE_ATTR_FOLDER;
  else if (S_ISREG(st.st_mode))
    attr |= FILE_ATTR_ARCHIVE;
  if ((st.st_mode & S_IWUSR) == 0) attr |= FILE_ATTR_READONLY;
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
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attr & FILE_ATTR_READONLY) != 0 ? mode & ~static_cast<mode_t>(0222) : mode | S_IWUSR;
  if (wanted == mode) return true;
  return chmod(name.c_str(), wanted) == 0;
}

}  // namespace qob
