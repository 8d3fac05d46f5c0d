/*
 * Guards the window answers with one mutex, so the operation thread can hand answers back while
 * the front end reads them.
 */
#include "formats/interfaces/command_host.h"

namespace qob {

WindowAnswers CommandHost::Answers() const {
  std::lock_guard<std::mutex> lock(AnswersLock);
  return Kept;
}

void CommandHost::SetAnswers(const WindowAnswers& answers) {
  std::lock_guard<std::mutex> lock(AnswersLock);
  Kept = answers;
}

void CommandHost::TakeBackAnswers(const WindowAnswers& fromOperation) {
  std::lock_guard<std::mutex> lock(AnswersLock);
  Kept.NoToAll = fromOperation.NoToAll;
  // Once warned stays warned: a later operation cannot clear it.
  Kept.IdentityWarned = Kept.IdentityWarned || fromOperation.IdentityWarned;
  if (Mode != RunMode::Interactive) Kept.YesToAll = fromOperation.YesToAll;
}

}  // namespace qob
