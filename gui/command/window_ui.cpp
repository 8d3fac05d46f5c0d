/*
 * Implements WindowUi's reports and questions. Each report turns its std::string fields into
 * QString and leaves as a signal. Each question wraps a prompt function in AskInWindow, so the
 * dialog runs on the window's thread over the owner that OwnerInView returns. When AskInWindow
 * delivers nothing, the answer comes from the base UserInterface method of the same name.
 */
#include "gui/command/window_ui.h"

#include "gui/command/command_window.h"
#include "gui/command/prompt_dialogs.h"

namespace ambrix {

namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

WindowUi::WindowUi(QWidget* dialogOwner) : DialogOwner(dialogOwner) {}

// Runs on the window's thread, inside AskInWindow. When the owner is gone, the QPointer yields
// null and null is what the prompt receives.
QWidget* WindowUi::OwnerInView() {
  // qobject_cast gives null for an owner that is not a CommandWindow, so only a command window is
  // taken out of the background.
  if (auto* window = qobject_cast<CommandWindow*>(DialogOwner.data())) window->LeaveBackground();
  return DialogOwner.data();
}

void WindowUi::AddDiagnostic(const qob::Diagnostic& row) {
  emit diagnosticAdded(Q(row.Archive), Q(row.Text), row.Numbered);
}

void WindowUi::ShowOperationText(const std::string& text) {
  emit operationTextShown(Q(text));
}

void WindowUi::ShowArchiveTitle(const std::string& title) {
  emit archiveTitleShown(Q(title));
}

void WindowUi::ShowFileAction(const std::string& action, const std::string& name) {
  emit fileActionShown(Q(action), Q(name));
}

void WindowUi::ShowStatus(const std::string& text) {
  emit statusShown(Q(text));
}

void WindowUi::Sound(int kind) {
  emit soundRequested(kind);
}

// The base class's answer is used only when the blocking call could not be delivered.
qob::OverwriteReply WindowUi::ShowOverwriteDialog(const qob::OverwriteQuestion& question) {
  return AskInWindow([&](QWidget* owner) { return AskOverwrite(owner, question); })
      .value_or(UserInterface::ShowOverwriteDialog(question));
}

std::optional<std::string> WindowUi::ShowPasswordDialog(const std::string& name) {
  return AskInWindow([&](QWidget* owner) { return AskPassword(owner, name); })
      .value_or(UserInterface::ShowPasswordDialog(name));
}

qob::CreateVolumeButton WindowUi::ShowCreateVolumeDialog(const std::string& volumeName) {
  return AskInWindow([&](QWidget* owner) { return AskCreateVolume(owner, volumeName); })
      .value_or(UserInterface::ShowCreateVolumeDialog(volumeName));
}

bool WindowUi::ShowInsertNextVolume(const std::string& volumeName) {
  return AskInWindow([&](QWidget* owner) { return AskInsertNextVolume(owner, volumeName); })
      .value_or(UserInterface::ShowInsertNextVolume(volumeName));
}

bool WindowUi::ShowDiskFull() {
  return AskInWindow([&](QWidget* owner) { return AskDiskFull(owner); })
      .value_or(UserInterface::ShowDiskFull());
}

bool WindowUi::ShowCannotCreateRetry(const std::string& name) {
  return AskInWindow([&](QWidget* owner) { return AskCannotCreateRetry(owner, name); })
      .value_or(UserInterface::ShowCannotCreateRetry(name));
}

qob::SuspiciousButton WindowUi::ShowSuspiciousEntryDialog(const std::string& name) {
  return AskInWindow([&](QWidget* owner) { return AskSuspiciousEntry(owner, name); })
      .value_or(UserInterface::ShowSuspiciousEntryDialog(name));
}

// The qualification makes the lambda call the free prompt function rather than this member of the
// same name.
bool WindowUi::AskYesNo(const std::string& text) {
  return AskInWindow([&](QWidget* owner) { return ambrix::AskYesNo(owner, text); })
      .value_or(UserInterface::AskYesNo(text));
}

}  // namespace ambrix
