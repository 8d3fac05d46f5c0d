#pragma once
// A user interface for tests: it records every diagnostic row and command-window report
// so that a test can check what an operation said, and answers the dialogs from scripts
// that the test fills beforehand. A dialog with no scripted answer left gives the
// front end's default (Cancel or No) and is counted, so a test notices an unexpected
// question.

#include <deque>
#include <string>
#include <vector>

#include "core/operation/user_interface.h"

namespace qob::test {

class RecordingUi : public UserInterface {
public:
  void AddDiagnostic(const Diagnostic& row) override { Rows.push_back(row); }
  void ShowOperationText(const std::string& text) override { OperationTexts.push_back(text); }
  void ShowArchiveTitle(const std::string& title) override { OperationTexts.push_back(title); }
  void ShowFileAction(const std::string& action, const std::string& name) override {
    FileActions.push_back(action + " " + name);
  }
  void ShowStatus(const std::string& text) override { OperationTexts.push_back(text); }

  OverwriteReply ShowOverwriteDialog(const OverwriteQuestion& question) override;
  std::optional<std::string> ShowPasswordDialog(const std::string& name) override;
  CreateVolumeButton ShowCreateVolumeDialog(const std::string& volumeName) override;
  bool ShowInsertNextVolume(const std::string& volumeName) override;
  SuspiciousButton ShowSuspiciousEntryDialog(const std::string& name) override;

  // True when a row's text contains the fragment.
  bool Reported(const std::string& fragment) const;

  std::vector<Diagnostic> Rows;
  std::vector<std::string> OperationTexts;
  std::vector<std::string> FileActions;

  // Scripted answers, taken front first.
  std::deque<OverwriteReply> OverwriteReplies;
  std::deque<std::optional<std::string>> Passwords;
  std::deque<CreateVolumeButton> CreateVolumeReplies;
  std::deque<bool> InsertVolumeReplies;
  std::deque<SuspiciousButton> SuspiciousReplies;

  // What the dialogs were asked, in order.
  std::vector<OverwriteQuestion> OverwriteQuestions;
  std::vector<std::string> Questions;  // names shown by the other dialogs
  int UnscriptedDialogs = 0;
};

}  // namespace qob::test
