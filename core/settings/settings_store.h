#pragma once
// The program's settings file: typed values with defaults in named sections, read at the
// moment of use and written at once. Every read reads the file again, so that a value
// another window has just written is seen. Every write reads the file, changes it and
// replaces it as a whole (a new file renamed over the old one), under a lock that the
// other copies of the program honour, so that two windows writing at the same time keep
// both changes and a crash never leaves half a file.
//
// Failures are silent, as settings must never stop the program: a missing or unreadable
// file reads as defaults, and a write that cannot be done changes nothing (the boolean
// results are for callers and tests that care). A file that exists but cannot be read
// is never overwritten, so a passing fault cannot wipe the user's settings.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/ini_document.h"
#include "core/settings/settings_table.h"
#include "core/settings/settings_view.h"

namespace qob {

class SettingsStore {
public:
  explicit SettingsStore(std::string path);

  // $XDG_CONFIG_HOME/ambrix/ambrix.ini (~/.config/ambrix/ambrix.ini).
  static std::string DefaultPath();

  const std::string& Path() const { return FilePath; }

  // The file as it is now, for several reads from one moment.
  SettingsView Read() const;

  // The first run is the settings file's absence. A file that exists but cannot be read
  // is not a first run.
  bool IsFirstRun() const;

  // Single reads; each reads the file anew. See SettingsView.
  std::optional<std::string> FindText(std::string_view section, std::string_view name) const {
    return Read().FindText(section, name);
  }
  std::string ReadText(std::string_view section, std::string_view name,
                       std::string_view defaultText = {}) const {
    return Read().ReadText(section, name, defaultText);
  }
  std::string ReadText(const TextSetting& key) const { return Read().ReadText(key); }
  std::uint32_t ReadNumber(std::string_view section, std::string_view name,
                           std::uint32_t defaultValue) const {
    return Read().ReadNumber(section, name, defaultValue);
  }
  std::uint32_t ReadNumber(const NumberSetting& key) const { return Read().ReadNumber(key); }
  std::optional<std::vector<std::uint8_t>> ReadRecord(std::string_view section, std::string_view name) const {
    return Read().ReadRecord(section, name);
  }
  std::optional<std::vector<std::uint8_t>> ReadRecord(const RecordSetting& key) const {
    return Read().ReadRecord(key);
  }
  std::size_t ReadRecord(std::string_view section, std::string_view name, std::span<std::uint8_t> buffer,
                         std::span<const std::uint8_t> defaultBytes = {}) const {
    return Read().ReadRecord(section, name, buffer, defaultBytes);
  }
  bool KeyExists(std::string_view section) const { return Read().KeyExists(section); }
  std::vector<std::string> LoadHistory(std::string_view historyName) const {
    return Read().LoadHistory(historyName);
  }

  // Writes. True when the value is in the file afterwards.
  bool WriteText(std::string_view section, std::string_view name, std::string_view text) const;
  bool WriteText(const TextSetting& key, std::string_view text) const {
    return WriteText(key.Section, key.Name, text);
  }
  bool WriteNumber(std::string_view section, std::string_view name, std::uint32_t value) const;
  bool WriteNumber(const NumberSetting& key, std::uint32_t value) const {
    return WriteNumber(key.Section, key.Name, value);
  }
  bool WriteRecord(std::string_view section, std::string_view name,
                   std::span<const std::uint8_t> bytes) const;
  bool WriteRecord(const RecordSetting& key, std::span<const std::uint8_t> bytes) const {
    return WriteRecord(key.Section, key.Name, bytes);
  }

  // Removes the value; a missing value or section is no error (true). A delete never
  // creates the file, so it does not end the first run.
  bool DeleteValue(std::string_view section, std::string_view name) const;

  // Removes the section with its values, one level only: a section that has sections
  // below it stays (false). The empty name is the program's own section: deleting it
  // when no section is left removes the file, and the next start is a first run again.
  bool DeleteKey(std::string_view section) const;

  // Puts text at the top ("0") of the named edit history. When the text is already in
  // the history (exact comparison), it moves up from its place and the entries above
  // that place move down by one; otherwise every entry moves down and the oldest ("15")
  // drops out. An entry that moves down from an empty or missing place leaves its new
  // place missing too. Empty text is not stored (true, nothing changes).
  bool SaveHistory(std::string_view historyName, std::string_view text) const;

private:
  enum class Edit { NOTHING_TO_DO, REFUSED, CHANGED, REMOVE_FILE };
  using Change = std::function<Edit(IniDocument&)>;

  // Reads the file, applies the change and writes the result, all under the lock.
  bool Update(const Change& change) const;
  // The file a write replaces: the target of a symbolic link (a settings file kept
  // elsewhere and linked into place stays linked), else the path itself.
  std::string WriteTarget() const;

  std::string FilePath;
};

}  // namespace qob
