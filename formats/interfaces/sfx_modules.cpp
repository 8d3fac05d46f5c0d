/*
 * Turns a format, or a module name the user gave, into the path of a self-extracting module file.
 */
#include "formats/interfaces/sfx_modules.h"

#include <climits>
#include <cstdlib>

#include "core/file/file_system.h"
#include "formats/interfaces/archive_types.h"
#include "formats/interfaces/program_files.h"

namespace qob {

std::string DefaultSfxModuleName(int format) {
  switch (format) {
    case FMT_QOB:
      return "basic.sfx";
    case FMT_ZIP:
      return "zipgui.sfx";
    default:
      return {};
  }
}

std::string ProgramModulePath(const std::string& fileName) {
  return FindShippedFile(ShippedFile::Module, fileName);
}

std::string DefaultSfxModule(int format) {
  const std::string name = DefaultSfxModuleName(format);
  return name.empty() ? std::string() : ProgramModulePath(name);
}

std::string ResolveSfxModule(const std::string& module, int format) {
  // Empty or "*" means the format's default, which is empty for formats without one.
  if (module.empty() || module == "*") return DefaultSfxModule(format);
  if (FileExists(module)) {
    char full[PATH_MAX];
    // An existing name is made absolute; if realpath fails the name is returned as given.
    if (realpath(module.c_str(), full)) return full;
    return module;
  }
  return ProgramModulePath(module);
}

}  // namespace qob
