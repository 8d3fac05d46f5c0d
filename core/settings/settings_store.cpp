/*
 * Reads and writes the settings file. Reads parse the whole file into a SettingsView. Every write
 * goes through Update: it applies a change to a freshly parsed IniDocument under a lock on the
 * file's folder. Then it replaces, keeps or deletes the file, as the change's Edit result says.
 * Typed writes encode their value and reduce to WriteText. WriteTarget picks the path that is
 * replaced.
 */
#include "core/settings/settings_store.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file/raw_descriptor.h"
#include "core/settings/atomic_file.h"
#include "core/settings/file_lock.h"
#include "core/settings/setting_values.h"
#include "core/settings/xdg_folders.h"

namespace qob {

namespace {

// Far above any real settings file; a larger file is something else and is left alone.
constexpr std::size_t MAX_SETTINGS_FILE_BYTES = 4 * 1024 * 1024;

// A new settings file is private: it holds the user's folders and archive names.
constexpr mode_t NEW_FILE_MODE = 0600;

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : FilePath(std::move(path)) {}

std::string SettingsStore::DefaultPath() {
  return ConfigHome() + "/ambrix/ambrix.ini";
}

SettingsView SettingsStore::Read() const {
  WholeFile file = ReadWholeFile(FilePath, MAX_SETTINGS_FILE_BYTES);
  // Any state other than LOADED gives an empty document, so every value reads as its default.
  if (file.State != FileReadState::LOADED) return SettingsView(file.State, IniDocument());
  return SettingsView(file.State, IniDocument::Parse(file.Content));
}

bool SettingsStore::IsFirstRun() const {
  struct stat st;
  // Only absence counts. lstat sees a dangling link as present, and an error such as EACCES is not
  // a first run.
  return lstat(FilePath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::string SettingsStore::WriteTarget() const {
  struct stat st;
  if (lstat(FilePath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    // realpath follows the whole chain of links; when it fails, the link's own path is used.
    if (realpath(FilePath.c_str(), resolved) != nullptr) return resolved;
  }
  return FilePath;
}

bool SettingsStore::Update(const Change& change) const {
  std::string target = WriteTarget();
  std::string folder = ParentFolder(target);
  if (!IsFolder(folder)) {
    // No folder, so no file: only a change that adds something needs the folder made.
    IniDocument empty;
    // Trying the change on an empty document tells, without touching the disk, whether the change
    // would add anything. Deleting something absent returns true and makes no folder.
    Edit edit = change(empty);
    if (edit != Edit::CHANGED) return edit != Edit::REFUSED;
    if (!MakeFolders(folder)) return false;
  }
  // The lock is on the folder: the file itself is replaced by every write, so a lock on
  // it would be a lock on a file that is no longer there.
  OwnedDescriptor folderDescriptor(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderDescriptor.Get() < 0) return false;
  FileLock lock(folderDescriptor.Get());

  WholeFile file = ReadWholeFile(target, MAX_SETTINGS_FILE_BYTES);
  // Stopping here keeps the change from being applied to an empty document and written over a file
  // that exists.
  if (file.State == FileReadState::UNREADABLE) return false;
  IniDocument document = IniDocument::Parse(file.Content);
  switch (change(document)) {
    case Edit::NOTHING_TO_DO:
      return true;
    case Edit::REFUSED:
      return false;
    case Edit::CHANGED:
      // A replaced file keeps the old file's permission bits; only a new file gets 0600.
      return ReplaceFileAtomically(target, document.Serialize(),
                                   file.State == FileReadState::LOADED ? file.Mode : NEW_FILE_MODE);
    case Edit::REMOVE_FILE:
      return unlink(target.c_str()) == 0 || errno == ENOENT;
  }
  // Reached only if the change returns a value outside Edit.
  return false;
}

bool SettingsStore::WriteText(std::string_view section, std::string_view name, std::string_view text) const {
  return Update([&](IniDocument& document) {
    // Any false from Set becomes REFUSED, so the file stays as it was and the call returns false.
    return document.Set(section, name, text) ? Edit::CHANGED : Edit::REFUSED;
  });
}

bool SettingsStore::WriteNumber(std::string_view section, std::string_view name, std::uint32_t value) const {
  return WriteText(section, name, EncodeNumber(value));
}

bool SettingsStore::WriteRecord(std::string_view section, std::string_view name,
                                std::span<const std::uint8_t> bytes) const {
  return WriteText(section, name, EncodeRecord(bytes));
}

bool SettingsStore::DeleteValue(std::string_view section, std::string_view name) const {
  return Update([&](IniDocument& document) {
    // Erasing nothing gives NOTHING_TO_DO: true, with no write and no file created.
    return document.Erase(section, name) ? Edit::CHANGED : Edit::NOTHING_TO_DO;
  });
}

bool SettingsStore::DeleteKey(std::string_view section) const {
  return Update([&](IniDocument& document) {
    // This check runs before the empty-name case, so the file is removed only when HasSubsections
    // finds nothing below the program's own section.
    if (document.HasSubsections(section)) return Edit::REFUSED;
    if (section.empty()) return Edit::REMOVE_FILE;
    return document.EraseSection(section) ? Edit::CHANGED : Edit::NOTHING_TO_DO;
  });
}

bool SettingsStore::SaveHistory(std::string_view historyName, std::string_view text) const {
  if (text.empty()) return true;
  std::string section = EditHistorySection(historyName);
  return Update([&](IniDocument& document) {
    auto entryName = [](std::size_t index) { return std::to_string(index); };
    // The default is the last place: text not already in the history shifts every entry down, and
    // entry 15 drops out.
    std::size_t found = HISTORY_LENGTH - 1;
    for (std::size_t i = 0; i < HISTORY_LENGTH; ++i) {
      const std::string* entry = document.Find(section, entryName(i));
      if (entry != nullptr && *entry == text) {
        found = i;
        break;
      }
    }
    // Copies each entry from the place above, from found down to 1; with found 0 nothing moves.
    // Example: 0=a, 1=b, 2=c and text c give found 2; then 2=b, 1=a, and finally 0=c.
    for (std::size_t i = found; i >= 1; --i) {
      const std::string* above = document.Find(section, entryName(i - 1));
      if (above == nullptr || above->empty()) {
        document.Erase(section, entryName(i));
      } else {
        std::string moved = *above;  // Set may move the line that holds it
        document.Set(section, entryName(i), moved);
      }
    }
    return document.Set(section, entryName(0), text) ? Edit::CHANGED : Edit::REFUSED;
  });
}

}  // namespace qob
