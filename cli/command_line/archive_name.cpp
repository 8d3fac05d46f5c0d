/*
 * Resolves the archive name of a command line. A name that exists as a file or has a known
 * extension is kept. A bare name is tried with ".qob" and then ".zip", and a name with nothing
 * behind it becomes a new ".qob" archive.
 */
#include "cli/command_line/archive_name.h"

#include <string_view>

#include "core/file/find_file.h"
#include "core/text/case.h"

namespace qob {

namespace {

// The extension of the name part, dot included; dots in folder names do not count.
std::string_view ExtensionOf(std::string_view path) {
  // For "dir.v2/file", the dot lies before the name's start, so there is no extension.
  const std::size_t nameStart = path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1;
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < nameStart) return {};
  return path.substr(dot);
}

bool HasArchiveExtension(std::string_view name) {
  const std::string_view extension = ExtensionOf(name);
  for (std::string_view known : {".qob", ".zip", ".run", ".exe"}) {
    if (CompareNoCase(extension, known) == 0) return true;
  }
  return false;
}

bool Exists(const std::string& name) {
  FindData data;
  return FindFile::FindOne(name, data);
}

}  // namespace

std::string CompleteArchiveName(const std::string& name) {
  if (name.empty() || name == ".") return name;
  FindData data;
  const bool exists = FindFile::FindOne(name, data);
  // A known extension keeps the name even for a folder or a missing file, since the check looks
  // only at the text.
  if ((exists && !data.IsDir) || HasArchiveExtension(name)) return name;
  for (const char* extension : {DEFAULT_ARCHIVE_EXTENSION, ".zip"}) {
    if (Exists(name + extension)) return name + extension;
  }
  return exists ? name : name + DEFAULT_ARCHIVE_EXTENSION;
}

}  // namespace qob
