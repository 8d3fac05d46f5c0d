#pragma once
// Text made safe for the terminal. Names come from archives and from disk, and anyone
// may put control characters in them: ESC sequences that retitle the window, clear the
// screen or forge what looks like the program's own output. Every text the console
// shows passes through here, so no byte of a name can reach the terminal as a command.
//
// The escapes are visible and name the bytes: "\n", "\r" and "\t" for the common
// controls, "\xHH" for any other byte below 0x20, DEL (0x7f) and bytes that are not part
// of valid UTF-8, and "\u0080" to "\u009F" for the C1 controls (which some terminals
// take as commands, as ESC followed by a letter). A backslash itself is shown as it is:
// the names of archives use it as their folder separator.

#include <string>
#include <string_view>

namespace qob {

// text with its control characters and invalid bytes escaped. keepLineBreaks leaves
// "\n" alone, for the console's own multi-line messages; a name never keeps them (see
// FormatText, which escapes line breaks inside the arguments of a message).
std::string EscapeForTerminal(std::string_view text, bool keepLineBreaks);

// A message with the archive names in it as a Linux user writes them: inside archives
// "\" separates folders ("docs\a.txt"), on the console "/" does ("docs/a.txt"). A
// backslash counts as a separator when it stands between two characters of a name (not
// after a space, not before a space or a punctuation mark), so that a message that
// speaks of the character itself keeps it.
std::string WithSlashes(std::string_view text);

}  // namespace qob
