/*
 * Answers typed reads from one IniDocument captured at construction, together with the read state
 * of its file. Every read looks up the section and name in that document, then falls back to a
 * default or nullopt when the value is absent or does not decode. Only KeyExists consults the read
 * state.
 */
#include "core/settings/settings_view.h"

#include <algorithm>

#include "core/settings/setting_values.h"

namespace qob {

SettingsView::SettingsView(FileReadState state, IniDocument document)
    : FileState(state), Document(std::move(document)) {}

std::optional<std::string> SettingsView::FindText(std::string_view section, std::string_view name) const {
  const std::string* value = Document.Find(section, name);
  if (value == nullptr) return std::nullopt;
  return *value;
}

std::string SettingsView::ReadText(std::string_view section, std::string_view name,
                                   std::string_view defaultText) const {
  const std::string* value = Document.Find(section, name);
  return value != nullptr ? *value : std::string(defaultText);
}

std::uint32_t SettingsView::ReadNumber(std::string_view section, std::string_view name,
                                       std::uint32_t defaultValue) const {
  const std::string* value = Document.Find(section, name);
  if (value == nullptr) return defaultValue;
  // A value that is present but does not decode as a number gives the default, just as a missing
  // one does.
  return DecodeNumber(*value).value_or(defaultValue);
}

std::optional<std::vector<std::uint8_t>> SettingsView::ReadRecord(std::string_view section,
                                                                  std::string_view name) const {
  const std::string* value = Document.Find(section, name);
  if (value == nullptr) return std::nullopt;
  return DecodeRecord(*value);
}

std::size_t SettingsView::ReadRecord(std::string_view section, std::string_view name,
                                     std::span<std::uint8_t> buffer,
                                     std::span<const std::uint8_t> defaultBytes) const {
  std::optional<std::vector<std::uint8_t>> stored = ReadRecord(section, name);
  // A stored record longer than the buffer is treated like a missing one. With a buffer of 8 and 3
  // stored bytes, 3 are copied, 5 are zeroed and 3 is returned. With 10 stored bytes, the default
  // bytes are copied instead, cut to 8 if longer, and 0 is returned.
  bool fits = stored && stored->size() <= buffer.size();
  std::span<const std::uint8_t> source = fits ? std::span<const std::uint8_t>(*stored) : defaultBytes;
  std::size_t count = std::min(source.size(), buffer.size());
  std::copy_n(source.begin(), count, buffer.begin());
  // The zero fill keeps the buffer's tail independent of what it held before the call.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(count), buffer.end(), std::uint8_t{0});
  return fits ? stored->size() : 0;
}

bool SettingsView::KeyExists(std::string_view section) const {
  // A view whose file is not LOADED reports no section at all, not even the empty name.
  if (FileState != FileReadState::LOADED) return false;
  return section.empty() || Document.HasSection(section);
}

std::vector<std::string> SettingsView::LoadHistory(std::string_view historyName) const {
  std::string section = EditHistorySection(historyName);
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < HISTORY_LENGTH; ++i) {
    const std::string* value = Document.Find(section, std::to_string(i));
    // Missing and empty entries are skipped without leaving gaps, so positions in the result need
    // not match the stored names.
    if (value != nullptr && !value->empty()) entries.push_back(*value);
  }
  return entries;
}

}  // namespace qob
