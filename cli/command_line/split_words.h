#pragma once
// Splitting one line of text (the environment variable "qob", or the window program's
// whole command line) into the words of a command line.

#include <string>
#include <string_view>
#include <vector>

namespace qob {

// Blanks and tabs separate words. A word that begins with a double quote runs to the
// next double quote, and both quotes are dropped, so "my file.txt" is one word; a
// quote without a closing partner starts an ordinary word, quote included. A quote
// inside a word is an ordinary character.
std::vector<std::string> SplitCommandLine(std::string_view text);

}  // namespace qob
