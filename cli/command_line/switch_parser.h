#pragma once
// The switches of the command line ("-" and letters), applied to the record one word at
// a time. Letters compare without case; values (names, passwords, masks) keep theirs.

#include <string_view>

#include "cli/command_line/command_line_errors.h"
#include "cli/command_line/command_line_record.h"

namespace qob {

// Applies one word that begins with "-". A word that is not a switch of the table, or
// that gives a switch a value it cannot take, is reported as an unknown option and
// changes nothing; "-x@list" reads the list file at once.
void ApplySwitch(std::string_view word, CommandLineRecord& record, CommandLineErrors& errors);

}  // namespace qob
