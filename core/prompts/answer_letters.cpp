/*
 * Turns a console answer line into a letter, then the letter into a prompt button: AnswerLetter
 * picks and checks the letter, and the ForLetter functions map it, giving Cancel for an unmapped
 * overwrite letter and No for a suspicious one.
 */
#include "core/prompts/answer_letters.h"

#include <cctype>

namespace qob {

char AnswerLetter(std::string_view answer, std::string_view letters) {
  const std::size_t first = answer.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  // The cast to unsigned char keeps toupper defined for bytes above 127; for example " y" gives
  // 'Y'.
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(answer[first])));
  return letters.find(letter) != std::string_view::npos ? letter : 0;
}

OverwriteButton OverwriteButtonForLetter(char letter) {
  switch (letter) {
    case 'Y':
      return OverwriteButton::Yes;
    case 'N':
      return OverwriteButton::No;
    case 'A':
      return OverwriteButton::YesToAll;
    case 'L':
      return OverwriteButton::NoToAll;
    case 'R':
      return OverwriteButton::Rename;
    default:
      return OverwriteButton::Cancel;
  }
}

OverwriteReply OverwriteReplyForLetter(char letter,
                                       const std::function<std::optional<std::string>()>& askNewName) {
  OverwriteReply reply;
  reply.Button = OverwriteButtonForLetter(letter);
  if (reply.Button != OverwriteButton::Rename) return reply;
  // An empty name still returns Rename with an empty NewName; only a missing answer turns it into
  // Cancel.
  if (std::optional<std::string> newName = askNewName())
    reply.NewName = std::move(*newName);
  else
    reply.Button = OverwriteButton::Cancel;
  return reply;
}

SuspiciousButton SuspiciousButtonForLetter(char letter) {
  switch (letter) {
    case 'Y':
      return SuspiciousButton::Yes;
    case 'A':
      return SuspiciousButton::All;
    default:
      return SuspiciousButton::No;
  }
}

}  // namespace qob
