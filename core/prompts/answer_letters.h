#pragma once
// The questions a console asks with one letter per answer: how an answer line gives its
// letter, and the letters of the overwrite and the suspicious-entry questions. qob's console and the
// self-extracting modules' small console both ask them; the modules cannot link qob's console (their size),
// so what decides the answer lives here, beside the rest of the prompt logic, and each console only reads and
// writes lines.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/operation/user_interface.h"

namespace qob {

// The choices shown after the file's name, each with its letter in brackets.
inline constexpr const char* kOverwriteChoices = "[Y]es, [N]o, [A]ll, No to a[L]l, [R]ename, [C]ancel? ";
// The letters the overwrite question accepts, upper case.
inline constexpr const char* kOverwriteLetters = "YNALRC";

// The letter an answer line gives: its first character after blanks, upper case, when it
// is one of `letters`; 0 (ask again) for a blank line or any other character.
char AnswerLetter(std::string_view answer, std::string_view letters);

// The button an accepted overwrite letter stands for; any other letter (and 0, no
// answer) is Cancel.
OverwriteButton OverwriteButtonForLetter(char letter);

// The reply to the overwrite question answered with `letter`. Rename asks for the new
// name; no answer to that cancels, an empty one asks the question again.
OverwriteReply OverwriteReplyForLetter(char letter,
                                       const std::function<std::optional<std::string>()>& askNewName);

// The choices of the question whether an entry whose header fails its checksum is taken.
inline constexpr const char* kSuspiciousChoices = "[Y]es, [N]o, [A]ll? ";
inline constexpr const char* kSuspiciousLetters = "YNA";

// The button a suspicious-entry letter stands for; any other letter (and 0) is No.
SuspiciousButton SuspiciousButtonForLetter(char letter);

}  // namespace qob
