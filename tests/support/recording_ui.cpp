#include "tests/support/recording_ui.h"

namespace qob::test {

bool RecordingUi::Reported(const std::string& fragment) const {
  for (const auto& row : Rows)
    if (row.Text.find(fragment) != std::string::npos) return true;
  return false;
}

}  // namespace qob::test
