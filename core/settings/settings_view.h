#pragma once
// The settings file as it was read at one moment: typed reads with defaults. A caller
// that needs several values at once (a settings page, the log writer) reads them from
// one view instead of reading the file once per value.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/atomic_file.h"
#include "core/settings/ini_document.h"
#include "core/settings/settings_table.h"

namespace qob {

class SettingsView {
public:
  // No file: every read gives its default.
  SettingsView() = default;
  SettingsView(FileReadState state, IniDocument document);

  FileReadState State() const { return FileState; }

  // The stored text, or nullopt when the section or the value is missing.
  std::optional<std::string> FindText(std::string_view section, std::string_view name) const;
  std::string ReadText(std::string_view section, std::string_view name,
                       std::string_view defaultText = {}) const;
  std::string ReadText(const TextSetting& key) const { return ReadText(key.Section, key.Name, key.Default); }

  // The stored number, or the default when it is missing or is not a number.
  std::uint32_t ReadNumber(std::string_view section, std::string_view name, std::uint32_t defaultValue) const;
  std::uint32_t ReadNumber(const NumberSetting& key) const {
    return ReadNumber(key.Section, key.Name, key.Default);
  }

  // The stored bytes, or nullopt when missing or not a record.
  std::optional<std::vector<std::uint8_t>> ReadRecord(std::string_view section, std::string_view name) const;
  std::optional<std::vector<std::uint8_t>> ReadRecord(const RecordSetting& key) const {
    return ReadRecord(key.Section, key.Name);
  }
  // Into a fixed buffer: when a record is stored and fits, it is copied and its length
  // returned. Otherwise the default bytes are copied and the result is 0. The bytes of
  // the buffer beyond what was copied are zero in both cases.
  std::size_t ReadRecord(std::string_view section, std::string_view name, std::span<std::uint8_t> buffer,
                         std::span<const std::uint8_t> defaultBytes = {}) const;

  // True when the section, or a section below it, is in the file. The empty name is the
  // program's own section, which exists when the file could be read.
  bool KeyExists(std::string_view section) const;

  // The non-empty entries "0" to "15" of the named edit history, the newest first.
  std::vector<std::string> LoadHistory(std::string_view historyName) const;

private:
  FileReadState FileState = FileReadState::MISSING;
  IniDocument Document;
};

}  // namespace qob
