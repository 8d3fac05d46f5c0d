#pragma once
// The commands of the command line: the first positional word.

#include <optional>
#include <string>
#include <string_view>

#include "core/operation/command_kind.h"

namespace qob {

struct CommandInfo {
  CommandKind Kind;
  int RecoverySize = 0;   // RR<n>: n; 0 when the command gives no size
  std::string SfxModule;  // S<module>: the module as typed (Linux names have case)
};

// The command a word names, compared without case; nothing for any other word. Only
// whole commands count, so a mistyped "DX" is refused rather than taken for "D".
std::optional<CommandInfo> IdentifyCommand(std::string_view command);

// Whether the command word starts like one of the adding commands (A, F, U, M) or the
// extracting commands (E, X). The parser asks this before the command is complete.
bool IsAddLetter(std::string_view command);
bool IsExtractLetter(std::string_view command);

}  // namespace qob
