/*
 * Checks at compile time that each edit history name has a "%d" row in section
 * DialogEditHistory/<name>. A history without its row does not build. Also builds those section
 * names.
 */
#include "core/settings/settings_table.h"

namespace qob {

namespace {

// Each named edit history has its row in the table.
consteval bool TableHasHistory(std::string_view historyName) {
  for (const SettingRow& row : SETTINGS_TABLE)
    if (row.Section.starts_with(EDIT_HISTORY_PREFIX) &&
        row.Section.substr(EDIT_HISTORY_PREFIX.size()) == historyName && row.Name == "%d")
      return true;
  return false;
}
static_assert(TableHasHistory(HISTORY_ARC_NAME) && TableHasHistory(HISTORY_VOLUME_SIZE) &&
              TableHasHistory(HISTORY_EXTRACT_PATH) && TableHasHistory(HISTORY_SELECT_MASK) &&
              TableHasHistory(HISTORY_VIEWER_SEARCH));

}  // namespace

// "ArcName" gives "DialogEditHistory/ArcName".
std::string EditHistorySection(std::string_view historyName) {
  return std::string(EDIT_HISTORY_PREFIX) + std::string(historyName);
}

}  // namespace qob
