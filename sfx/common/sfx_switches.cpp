/*
 * Turns the module's argument words into SfxSwitches in one left-to-right pass. It stops at the
 * first word it does not know, or at a -d with nothing after it, and returns Error together with
 * the switches read up to that point.
 */
#include "sfx/common/sfx_switches.h"

#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

SfxSwitchesResult ParseSfxSwitches(const std::vector<std::string>& arguments) {
  SfxSwitchesResult result;
  SfxSwitches& out = result.Switches;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (word == "-h" || word == "--help" || word == "-?") {
      out.Action = SfxAction::Help;
    } else if (word == "-y") {
      out.AssumeYes = true;
    } else if (word == "-t") {
      out.Action = SfxAction::Test;
    } else if (word == "-l") {
      out.Action = SfxAction::List;
    } else if (word == "-p") {
      out.AskPassword = true;
    } else if (word.size() > 2 && word.compare(0, 2, "-p") == 0) {
      out.Password = word.substr(2);
    } else if (word == "-d") {
      if (i + 1 == arguments.size()) {
        result.Error = LoadText(TXT_SFX_FOLDER_MISSING);
        return result;
      }
      // ++i consumes the next word whatever it is, so in -d -y the word -y becomes the folder.
      out.Destination = arguments[++i];
    } else if (word.size() > 2 && word.compare(0, 2, "-d") == 0) {
      out.Destination = word.substr(2);
    } else {
      result.Error = Text(TXT_SFX_UNKNOWN_SWITCH, {word});
      return result;
    }
  }
  return result;
}

}  // namespace qob
