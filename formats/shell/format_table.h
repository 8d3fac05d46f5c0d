#pragma once
// The one table that registers the archive types: for each format index, its listing
// reader and its command object. A new type needs only its line in MakeFormatSlots.

#include <array>
#include <memory>

#include "formats/interfaces/arc_command.h"
#include "formats/interfaces/arc_format.h"
#include "formats/interfaces/archive_types.h"
#include "formats/interfaces/command_host.h"

namespace qob {

struct FormatSlot {
  std::unique_ptr<ArcFormat> Reader;    // none: files of the type are not recognised
  std::unique_ptr<ArcCommand> Command;  // none: commands on the type are refused
};
using FormatSlots = std::array<FormatSlot, FORMAT_COUNT>;

FormatSlots MakeFormatSlots(CommandHost& host);

}  // namespace qob
