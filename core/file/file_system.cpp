/*
 * Implements the small file-system services: existence and identity through stat, folder creation,
 * free space through statvfs, the program's folder from /proc/self/exe, and list files.
 * ReadListFile builds each line byte by byte from 64 KiB reads and hands every finished line to
 * AddTrimmedLine, which cuts, trims and drops empty lines before adding to the list.
 */
#include "core/file/file_system.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/file/file.h"
#include "core/file/file_attributes.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

bool FileExists(const std::string& name) {
  return GetFileAttr(name) != INVALID_FILE_ATTR;
}

// Identity is device plus inode; false when either name cannot be looked up.
bool IsSameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         FileIdentity::Of(first) == FileIdentity::Of(second);
}

// fstat on the descriptor, so the open file itself is compared, not whatever its name reaches now.
bool IsSameFile(const File& open, const std::string& name) {
  struct stat first;
  struct stat second;
  return fstat(open.Descriptor(), &first) == 0 && stat(name.c_str(), &second) == 0 &&
         FileIdentity::Of(first) == FileIdentity::Of(second);
}

int MakeDir(const std::string& name, std::uint32_t attr) {
  if (mkdir(name.c_str(), 0777) != 0) return -1;
  // A failure to apply attr is ignored; the folder exists, so this still returns 0.
  SetFileAttr(name, attr);
  return 0;
}

void CreatePathFolders(const std::string& path) {
  // For "/a/b/c" the folders "/a" and "/a/b" are made; their failures (EEXIST for existing ones)
  // would overwrite errno, so the caller's value is kept and restored.
  int savedError = errno;
  // Position 0 is the root of an absolute path, which exists.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    MakeDir(path.substr(0, slash), 0);
  errno = savedError;
}

std::int64_t FreeDiskSpace(const std::string& path) {
  struct statvfs info;
  // An empty path asks about the current folder.
  int result = statvfs(path.empty() ? "." : path.c_str(), &info);
  if (result != 0 && errno == ENOENT) {
    // A volume or archive that is about to be written: ask about its folder.
    std::size_t slash = path.rfind('/');
    // "arc.qob" asks about ".", "/arc.qob" about "/", "d/arc.qob" about "d".
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    result = statvfs(folder.c_str(), &info);
  }
  if (result != 0) return UNKNOWN_FREE_SPACE;
  // f_bavail counts the blocks left to unprivileged users, in units of f_frsize.
  return static_cast<std::int64_t>(info.f_bavail) * static_cast<std::int64_t>(info.f_frsize);
}

std::string ProgramFolderFile(const std::string& name) {
  std::vector<char> buffer(4096);
  // readlink does not terminate the text; a failure leaves name as given, relative to the current
  // folder.
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (length <= 0) return name;
  std::string program(buffer.data(), static_cast<std::size_t>(length));
  // A path without "/" gives rfind npos, and npos + 1 wraps to 0: name alone.
  return program.substr(0, program.rfind('/') + 1) + name;
}

namespace {

void AddTrimmedLine(std::string line, StringList& list) {
  // The cut comes before the trim, so spaces at the cut's end are trimmed too.
  if (line.size() > MAX_LIST_LINE) line.resize(MAX_LIST_LINE);
  std::size_t end = line.find_last_not_of(" \t\r\n");
  // A line of only whitespace adds nothing.
  if (end == std::string::npos) return;
  line.resize(end + 1);
  list.Add(line);
}

}  // namespace

bool ReadListFile(Operation& op, const std::string& name, StringList& list, bool inProgramFolder,
                  bool stopIfMissing, bool fromOem) {
  std::string path = inProgramFolder ? ProgramFolderFile(name) : name;
  File file(op);
  if (!file.Open(path)) {
    if (!stopIfMissing) return false;
    // errno is saved before Report, whose own calls may change it.
    int error = errno;
    op.Report(Text(TXT_CANNOT_OPEN, {path}));
    op.ReportSystemError(error);
    op.StopOperation(EXIT_OPEN);
  }
  std::string line;
  std::vector<char> buffer(65536);
  while (std::size_t got = file.Read(buffer.data(), buffer.size())) {
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        AddTrimmedLine(std::move(line), list);
        line.clear();
      } else if (line.size() <= MAX_LIST_LINE) {
        line += buffer[i];  // a longer line is cut anyway: keep no more than that
      }
    }
  }
  // A last line without "\n" is still added; an empty remainder is dropped by the trim.
  AddTrimmedLine(std::move(line), list);
  return true;
}

}  // namespace qob
