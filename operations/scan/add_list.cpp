/*
 * Appends work items whose names live in a shared string list, and derives the name each item is
 * stored under for a path mode.
 */
#include "operations/scan/add_list.h"

#include <algorithm>

#include "core/operation/command_data.h"
#include "core/text/paths.h"
#include "operations/scan/disk_paths.h"

namespace qob {

AddFileItem& AddList::Append(std::string_view name) {
  AddFileItem& item = Items.emplace_back();
  item.NameIndex = Names.Add(name);
  // Taken after emplace_back, so the first item gets 0.
  item.InsertionIndex = static_cast<std::uint32_t>(Items.size() - 1);
  return item;
}

void AddList::Reset() {
  Names.Reset();
  Items.clear();
}

std::string ArchiveNameOf(const AddList& list, const AddFileItem& item, int pathMode) {
  std::string_view name = list.NameOf(item);
  if (pathMode == PATHS_NONE) return WithArchiveSeparators(DiskNameOf(name));
  // Clamped, so a NameOffset past the name's end empties the name instead of overrunning it.
  if (pathMode == PATHS_NO_BASE) name.remove_prefix(std::min<std::size_t>(item.NameOffset, name.size()));
  return std::string(StripRootPrefix(WithArchiveSeparators(name)));
}

}  // namespace qob
