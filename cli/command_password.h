#pragma once
// The password that -p without a value asks for, before the command touches any
// archive: a command that was told to encrypt or decrypt never goes on without one.

#include "cli/command_line/command_line_record.h"
#include "cli/console_ui.h"

namespace qob {

// Asks for the password when the record says so and keeps it in record.Password. For new
// encrypted data (newData: the adding commands) a terminal asks twice and refuses two
// different answers. EXIT_SUCCESS_CODE, or EXIT_USER_ERROR after saying why: no password
// (the end of the input, an empty line, Ctrl+C), one too long, or two that differ.
int AskCommandPassword(CommandLineRecord& record, ConsoleUi& ui, bool newData);

}  // namespace qob
