#pragma once
// The command line of a self-extracting archive. It knows a handful of qob's switches,
// with qob's meanings, so that a user of one knows the other:
//   -d<dir>, -d <dir>  extract into dir (else the user is asked, the current folder
//                      being the answer an Enter gives)
//   -y                 yes to every question, no question about the folder
//   -t                 test instead of extracting
//   -l                 list instead of extracting
//   -p                 ask for the password; -p<password> gives it
//   -h, --help         what the switches are

#include <optional>
#include <string>
#include <vector>

namespace qob {

enum class SfxAction { Extract, Test, List, Help };

struct SfxSwitches {
  SfxAction Action = SfxAction::Extract;
  std::optional<std::string> Destination;  // -d
  bool AssumeYes = false;                  // -y
  bool AskPassword = false;                // -p alone
  std::optional<std::string> Password;     // -p<password>
};

// The switches of arguments (the program's name not included), or the message that
// says what is wrong with them.
struct SfxSwitchesResult {
  SfxSwitches Switches;
  std::string Error;
};

SfxSwitchesResult ParseSfxSwitches(const std::vector<std::string>& arguments);

}  // namespace qob
