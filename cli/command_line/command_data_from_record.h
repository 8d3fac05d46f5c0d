#pragma once
// Turning a parsed command line into what an operation reads: the command data and the
// window-level answers.

#include <cstdint>

#include "cli/command_line/command_line_record.h"
#include "core/operation/command_data.h"
#include "core/operation/operation.h"

namespace qob {

// The values a switch that was not given falls back to. The console archiver keeps the
// command data's own defaults; the window program fills these from its settings.
struct CommandDefaults {
  std::int32_t Method = CommandData::DEFAULT_METHOD;
  std::uint32_t Dictionary = CommandData::DEFAULT_DICTIONARY;
  std::uint32_t SolidFlags = 0;
  std::int32_t Multimedia = MULTIMEDIA_OFF;
  std::int32_t RecoverySectors = 0;
  bool AddAuthenticity = false;
  bool OpenShared = false;
  // Without a recursion switch. The console uses RECURSE_BELOW_MASKS, so that a folder
  // named on the command line is archived with everything below it.
  std::int32_t RecurseMode = RECURSE_OFF;
};

// Dictionary sizes the compressor works with; any other size becomes the largest.
std::uint32_t SupportedDictionary(std::uint32_t bytes);

// Resets command and fills it from a completed record whose command is known (the
// archive list from the archive search becomes ArchiveNames), and sets the answers
// of -y, -o+ and -o-. Call it after BeginOperation, which would reset it again. The
// destination folder and the exclusion masks stay with the record: the caller changes
// into the one and gives the other to the scan.
void FillCommandData(const CommandLineRecord& record, CommandData& command, WindowAnswers& answers,
                     const CommandDefaults& defaults = {});

}  // namespace qob
