#pragma once
// The log file: when General/Log is set, every diagnostic message is appended to it with
// its date and time, under a header line for each archive. With General/LimitLog set,
// the oldest part is cut off whenever the file grows past General/LogSize kilobytes.
// The settings are read for every message, so a change on the settings page applies at
// once.
//
// Logging never stops an operation: every failure is only returned. When the file
// cannot be opened the caller reports "Cannot open %s" with Path().

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings_store.h"

namespace qob {

enum class LogResult {
  WRITTEN,
  DISABLED,     // General/Log is not set: nothing was done
  CANNOT_OPEN,  // the file (or its folder) could not be opened or created
  WRITE_ERROR,  // the entry could not be written (a full disk): the file is as it was
};

class LogWriter {
public:
  using Clock = std::function<std::time_t()>;

  // The clock gives the entries' time stamps (tests fix it).
  LogWriter(const SettingsStore& settings, std::string path, Clock clock = DefaultClock);

  // $XDG_STATE_HOME/ambrix/qob.log (~/.local/state/ambrix/qob.log).
  static std::string DefaultPath();

  const std::string& Path() const { return LogPath; }

  // Appends a message about an archive (an empty name for messages about none).
  // A header line names the archive when it differs from the one of this writer's
  // previous entry. The header is also written for this writer's first entry and when
  // another program has written to the log since this writer's previous entry: without
  // it, the entry would stand under a header that names some other archive.
  LogResult Append(std::string_view archiveName, std::string_view message);

private:
  static std::time_t DefaultClock() { return std::time(nullptr); }

  // Where this writer's previous entry ended, to see whether anyone wrote after it.
  struct FileEnd {
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Length = 0;
    bool operator==(const FileEnd&) const = default;
  };

  const SettingsStore& Settings;
  std::string LogPath;
  Clock Now;
  std::optional<std::string> LastArchive;  // none until this writer logs its first entry
  FileEnd LastEnd;
};

}  // namespace qob
