/*
 * Records the prompt each dialog shows and answers it from the scripted queues, counting every
 * dialog that found its queue empty.
 */
#include "tests/support/recording_ui.h"

namespace qob::test {

namespace {

// Takes the front answer when there is one; otherwise the caller's preset answer stays and
// unscripted goes up by one.
template <typename T>
bool TakeNext(std::deque<T>& script, T& answer, int& unscripted) {
  if (script.empty()) {
    ++unscripted;
    return false;
  }
  answer = script.front();
  script.pop_front();
  return true;
}

}  // namespace

bool RecordingUi::Reported(const std::string& fragment) const {
  for (const auto& row : Rows)
    if (row.Text.find(fragment) != std::string::npos) return true;
  return false;
}

OverwriteReply RecordingUi::ShowOverwriteDialog(const OverwriteQuestion& question) {
  OverwriteQuestions.push_back(question);
  // An unscripted overwrite dialog returns a default-constructed reply, and an unscripted password
  // dialog returns no password.
  OverwriteReply reply;
  TakeNext(OverwriteReplies, reply, UnscriptedDialogs);
  return reply;
}

std::optional<std::string> RecordingUi::ShowPasswordDialog(const std::string& name) {
  Questions.push_back(name);
  std::optional<std::string> password;
  TakeNext(Passwords, password, UnscriptedDialogs);
  return password;
}

CreateVolumeButton RecordingUi::ShowCreateVolumeDialog(const std::string& volumeName) {
  // Every dialog except the overwrite one logs its name in the shared Questions list, so that list
  // mixes all four kinds in call order.
  Questions.push_back(volumeName);
  CreateVolumeButton reply = CreateVolumeButton::No;
  TakeNext(CreateVolumeReplies, reply, UnscriptedDialogs);
  return reply;
}

bool RecordingUi::ShowInsertNextVolume(const std::string& volumeName) {
  Questions.push_back(volumeName);
  bool reply = false;
  TakeNext(InsertVolumeReplies, reply, UnscriptedDialogs);
  return reply;
}

SuspiciousButton RecordingUi::ShowSuspiciousEntryDialog(const std::string& name) {
  Questions.push_back(name);
  SuspiciousButton reply = SuspiciousButton::No;
  TakeNext(SuspiciousReplies, reply, UnscriptedDialogs);
  return reply;
}

}  // namespace qob::test
