#include "formats/interfaces/program_files.h"

#include "core/file/file_system.h"

namespace qob {

namespace {

// Set by the build from the install layout (cmake/InstallLayout.cmake); relative, so
// that no build path ends up in an installed binary.
constexpr const char* MODULES_FROM_PROGRAM = QOB_MODULES_FROM_PROGRAM;
constexpr const char* DATA_FROM_PROGRAM = QOB_DATA_FROM_PROGRAM;

}  // namespace

std::string ProgramFolder() {
  std::string folder = ProgramFolderFile("");
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::vector<std::string> ShippedFileFolders(ShippedFile kind, const std::string& programFolder) {
  std::vector<std::string> folders{programFolder};
  // A module is looked for in the data folder as well: a module file copied there by
  // hand (it holds no code that runs from there) is still found.
  if (kind == ShippedFile::Module) folders.push_back(programFolder + '/' + MODULES_FROM_PROGRAM);
  folders.push_back(programFolder + '/' + DATA_FROM_PROGRAM);
  return folders;
}

std::string FindShippedFile(ShippedFile kind, const std::string& name, const std::string& programFolder) {
  for (const std::string& folder : ShippedFileFolders(kind, programFolder)) {
    const std::string path = folder + '/' + name;
    if (FileExists(path)) return path;
  }
  return programFolder + '/' + name;
}

}  // namespace qob
