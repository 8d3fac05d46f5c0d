#pragma once
// The requests of the archive shell made from a parsed command line. The switch values
// come from the command data that FillCommandData made of the record, so that the
// console reads every switch exactly as the parser's conversion does; the shell's
// adapters turn the requests back into command data for the operation.

#include "cli/command_line/command_line_record.h"
#include "cli/command_line/commands.h"
#include "core/operation/command_data.h"
#include "formats/interfaces/requests.h"

namespace qob {

// The file arguments as request items.
std::vector<ListItem> ItemsFromArguments(const std::vector<std::string>& arguments);

ExtractRequest MakeExtractRequest(const CommandLineRecord& record, const CommandData& command,
                                  CommandKind kind);
AddRequest MakeAddRequest(const CommandLineRecord& record, const CommandData& command);
DeleteRequest MakeDeleteRequest(const CommandLineRecord& record, const CommandData& command);
// Lock, protect and comment.
MaintainRequest MakeMaintainRequest(const CommandLineRecord& record, const CommandData& command);
SfxRequest MakeSfxRequest(const CommandLineRecord& record, const CommandData& command);

}  // namespace qob
