#pragma once
// How each request of the window or the command line becomes the command data of a QOB
// operation: the command letter, the switch values and the names. Kept apart from the
// running of the operations so that every rule (which of two switches wins, which sizes
// switch volumes on) can be seen in one place.

#include <vector>

#include "core/operation/command_data.h"
#include "core/text/string_list.h"
#include "formats/interfaces/requests.h"

namespace qob {

// Volume sizes below this many bytes make no volumes: the archive is written whole.
inline constexpr std::int64_t MIN_VOLUME_SIZE = 1000;

// Adds each item's name to masks; with folderContents, a folder item also adds its
// name followed by "\*.*", so that everything below it is taken.
void AddItemMasks(const std::vector<ListItem>& items, bool folderContents, StringList& masks);

// A dictionary size the compressor has; any other value (0 among them) becomes 1 MB.
std::uint32_t QobDictionary(std::uint32_t bytes);

// Each fills command data that BeginOperation has just reset.
void SetExtractSwitches(const ExtractRequest& request, CommandData& command);
void SetAddSwitches(const AddRequest& request, CommandData& command);
void SetDeleteSwitches(const DeleteRequest& request, CommandData& command);
void SetLockSwitches(const MaintainRequest& request, CommandData& command);
void SetProtectSwitches(const MaintainRequest& request, CommandData& command);
void SetCommentSwitches(const MaintainRequest& request, CommandData& command);
void SetSfxSwitches(const SfxRequest& request, CommandData& command);
// The same for QOB and ZIP: the archive and the folder the repaired one goes to.
void SetRepairSwitches(const RepairRequest& request, CommandData& command);

}  // namespace qob
