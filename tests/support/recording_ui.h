#pragma once
// A user interface for tests: it records every diagnostic row so that a test can check
// what an operation reported, and counts the message-pump calls.

#include <string>
#include <vector>

#include "core/operation/user_interface.h"

namespace qob::test {

class RecordingUi : public UserInterface {
public:
  void AddDiagnostic(const Diagnostic& row) override { Rows.push_back(row); }
  void PumpOneMessage() override { ++PumpCalls; }
  void ShowOperationText(const std::string& text) override { OperationTexts.push_back(text); }

  // True when a row's text contains the fragment.
  bool Reported(const std::string& fragment) const;

  std::vector<Diagnostic> Rows;
  std::vector<std::string> OperationTexts;
  int PumpCalls = 0;
};

}  // namespace qob::test
