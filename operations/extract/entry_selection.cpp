/*
 * Decides whether an entry is selected: any matching exclusion mask rejects it first, then one of
 * the file masks must match; with no file masks nothing is selected.
 */
#include "operations/extract/entry_selection.h"

#include "core/text/masks.h"
#include "core/text/paths.h"
#include "operations/scan/disk_paths.h"

namespace qob {

namespace {

bool MaskSelects(std::string_view mask, std::string_view entryName) {
  const MaskParts maskParts = SplitMask(mask, true);
  const MaskParts nameParts = SplitMask(entryName, true);
  if (!MatchMask(maskParts.Name, nameParts.Name)) return false;
  if (maskParts.Path == nameParts.Path) return true;
  // Folder parts must be equal, unless the mask's Wildcards flag is set, when any entry folder
  // beginning with the mask's folder is accepted too.
  return maskParts.Wildcards && nameParts.Path.starts_with(maskParts.Path);
}

}  // namespace

bool IsSelected(const CommandData& command, std::string_view entryName) {
  const bool recursing = command.RecurseMode != RECURSE_OFF;
  for (const std::string& mask : command.ExclusionMasks.All())
    if (MatchesExclusion(WithArchiveSeparators(mask), entryName, recursing)) return false;
  for (const std::string& mask : command.FileMasks.All())
    if (MaskSelects(WithArchiveSeparators(mask), entryName)) return true;
  return false;
}

}  // namespace qob
