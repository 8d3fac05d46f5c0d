#include "operations/add/sfx_module.h"

#include <cerrno>
#include <cstdint>

#include "archive/reader/archive.h"
#include "core/file/file_system.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

namespace {

constexpr const char* DEFAULT_SFX_MODULE = "basic.sfx";

}  // namespace

std::string SfxModulePath(const CommandData& command) {
  std::string module = command.SfxModule.empty() ? std::string(DEFAULT_SFX_MODULE) : command.SfxModule;
  if (module.find('/') == std::string::npos && !FileExists(module)) module = ProgramFolderFile(module);
  return module;
}

void CopySfxModule(Operation& op, const std::string& module, Archive& target) {
  File source(op);
  if (!source.Open(module)) {
    const int error = errno;
    op.Report(Text(TXT_CANNOT_OPEN, {module}));
    op.ReportSystemError(error);
    op.StopOperation(EXIT_OPEN);
  }
  const std::int64_t length = source.Length();
  // The reader looks for the archive only within its first read of a file: behind a
  // larger module (or one shorter than the marker) the archive could never be found.
  const bool findable = length == 0 || (length >= static_cast<std::int64_t>(MARKER_SIZE) &&
                                        length <= static_cast<std::int64_t>(SFX_SEARCH_READ));
  if (!findable) {
    op.Report(Text(TXT_CANNOT_CREATE, {target.Name()}));
    op.StopOperation(EXIT_OPEN);
  }
  target.Seek(0, SEEK_FROM_START);
  if (CopyData(source, target, length) != length) {
    errno = EIO;
    op.RaiseError(ErrorKind::Read, EXIT_FATAL);
  }
  target.SfxSize = static_cast<std::uint32_t>(length);
}

}  // namespace qob
