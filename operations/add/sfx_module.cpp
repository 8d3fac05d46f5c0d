#include "operations/add/sfx_module.h"

#include <elf.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "archive/reader/archive.h"
#include "archive/volumes/volume_name.h"
#include "core/file/file_system.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"
#include "core/text/paths.h"

namespace qob {

namespace {

constexpr const char* DEFAULT_SFX_MODULE = "basic.sfx";

// The bytes that tell which system runs an ELF program: the identification (magic,
// class, byte order) and, behind the type field, the machine.
constexpr std::size_t ELF_PROGRAM_FACTS = EI_NIDENT + 4;

std::optional<std::array<std::uint8_t, ELF_PROGRAM_FACTS>> ProgramFacts(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  std::array<std::uint8_t, ELF_PROGRAM_FACTS> facts{};
  const bool read = std::fread(facts.data(), 1, facts.size(), file) == facts.size();
  std::fclose(file);
  if (!read || std::memcmp(facts.data(), ELFMAG, SELFMAG) != 0) return std::nullopt;
  return facts;
}

// The umask, which a process can only read from the system's status file without
// changing it for a moment (and another thread's files with it); 022 when it cannot.
mode_t CurrentUmask() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

}  // namespace

std::string SfxModulePath(const CommandData& command) {
  std::string module = command.SfxModule.empty() ? std::string(DEFAULT_SFX_MODULE) : command.SfxModule;
  if (module.find('/') == std::string::npos && !FileExists(module)) module = ProgramFolderFile(module);
  return module;
}

std::string SfxArchiveName(std::string_view archiveName) {
  const std::string_view name = FileNamePart(archiveName);
  const std::size_t dot = name.rfind('.');
  const bool keepWhole =
      dot == std::string_view::npos || CompareNoCase(name.substr(dot + 1), SFX_EXTENSION) == 0;
  if (keepWhole) return std::string(archiveName) + "." + SFX_EXTENSION;
  return ReplaceExtension(archiveName, SFX_EXTENSION);
}

bool IsProgramForThisSystem(const std::string& path) {
  static const std::optional<std::array<std::uint8_t, ELF_PROGRAM_FACTS>> own =
      ProgramFacts("/proc/self/exe");
  const std::optional<std::array<std::uint8_t, ELF_PROGRAM_FACTS>> facts = ProgramFacts(path);
  if (!own || !facts) return false;
  // The machine field is in the program's own byte order, which the two share once
  // their identification bytes agree.
  const auto machine = [](const std::array<std::uint8_t, ELF_PROGRAM_FACTS>& f) {
    return std::make_pair(f[EI_NIDENT + 2], f[EI_NIDENT + 3]);
  };
  return (*facts)[EI_CLASS] == (*own)[EI_CLASS] && (*facts)[EI_DATA] == (*own)[EI_DATA] &&
         machine(*facts) == machine(*own);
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
  if (length > 0 && !IsProgramForThisSystem(module)) {
    op.Report(Text(TXT_SFX_MODULE_NOT_PROGRAM, {module}));
    op.StopOperation(EXIT_OPEN);
  }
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
  if (length > 0) fchmod(target.Descriptor(), 0777 & ~CurrentUmask());
}

}  // namespace qob
