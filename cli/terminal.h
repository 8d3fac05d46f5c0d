#pragma once
// The terminal under the console archiver: whether a stream is one, how wide it is, and
// reading the line of an answer.

#include <optional>
#include <string>

namespace qob {

bool IsTerminal(int descriptor);

// The terminal's width in columns; 80 when it does not say.
int TerminalColumns(int descriptor);

// One line from the descriptor, without its line end (a last line may lack it). Nothing
// at the end of the input or when a signal (Ctrl+C) interrupts the read: both count as
// Cancel. With hideInput,
// a terminal does not echo what is typed (passwords).
std::optional<std::string> ReadAnswerLine(int descriptor, bool hideInput);

}  // namespace qob
