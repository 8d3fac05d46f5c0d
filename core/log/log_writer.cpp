#include "core/log/log_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/raw_descriptor.h"
#include "core/log/log_size_limit.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/settings/file_lock.h"
#include "core/settings/xdg_folders.h"

namespace qob {

namespace {

// The log holds archive names: readable by the user only.
constexpr mode_t LOG_FILE_MODE = 0600;

// The local date and time in the user's locale (the front end sets the locale).
std::string TimeStamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[128];
  std::size_t length = std::strftime(text, sizeof text, "%x %X", &local);
  return std::string(text, length);
}

// Opens or creates the log for reading and writing; -1 when it cannot, or when what is
// there is not a plain file (a pipe or a device would hang or swallow the log).
int OpenLog(const std::string& path) {
  if (!MakeFolders(ParentFolder(path))) return -1;
  int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, LOG_FILE_MODE);
  if (descriptor < 0) return -1;
  struct stat st;
  if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

LogWriter::LogWriter(const SettingsStore& settings, std::string path, Clock clock)
    : Settings(settings), LogPath(std::move(path)), Now(std::move(clock)) {}

std::string LogWriter::DefaultPath() {
  return StateHome() + "/ambrix/qob.log";
}

LogResult LogWriter::Append(std::string_view archiveName, std::string_view message) {
  SettingsView settings = Settings.Read();
  if (settings.ReadNumber(SETTING_GENERAL_LOG) == 0) return LogResult::DISABLED;
  std::string stamp = TimeStamp(Now());

  OwnedDescriptor log(OpenLog(LogPath));
  if (log.Get() < 0) return LogResult::CANNOT_OPEN;
  // Two windows may log at once: each entry goes in whole, and the cut moves nobody
  // else's bytes while they write.
  FileLock lock(log.Get());

  struct stat st;
  if (fstat(log.Get(), &st) != 0) return LogResult::WRITE_ERROR;
  FileEnd end{st.st_dev, st.st_ino, st.st_size};
  bool needHeader = !LastArchive || *LastArchive != archiveName || end != LastEnd;

  // Unix line ends; each entry starts a line, so the file ends with the last message.
  std::string entry;
  if (needHeader)
    entry += "\n\n--------  " + stamp + ", " + LoadText(TXT_ARCHIVE) + " " + std::string(archiveName) + "\n";
  entry += "\n" + stamp + "   ";
  entry += message;

  if (lseek(log.Get(), 0, SEEK_END) < 0 || !WriteAll(log.Get(), entry)) {
    // Take back a partial entry, so that the next one does not continue it.
    if (ftruncate(log.Get(), end.Length) != 0) {
      // Nothing more can be done; the log is only a record.
    }
    return LogResult::WRITE_ERROR;
  }
  LastArchive = std::string(archiveName);

  if (settings.ReadNumber(SETTING_GENERAL_LIMIT_LOG) != 0)
    CutLogToLimit(log.Get(), std::int64_t{settings.ReadNumber(SETTING_GENERAL_LOG_SIZE)} * 1024);

  if (fstat(log.Get(), &st) == 0) LastEnd = FileEnd{st.st_dev, st.st_ino, st.st_size};
  return LogResult::WRITTEN;
}

}  // namespace qob
