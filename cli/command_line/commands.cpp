/*
 * Recognises command words by comparing their upper-cased form with a fixed table, then with the
 * RR<n> and S<module> forms; the letter checks look only at the first character.
 */
#include "cli/command_line/commands.h"

#include "core/text/case.h"

namespace qob {

namespace {

bool FirstLetterIn(std::string_view command, std::string_view letters) {
  // An empty command matches no letter.
  return !command.empty() && letters.find(command[0]) != std::string_view::npos;
}

}  // namespace

std::optional<CommandInfo> IdentifyCommand(std::string_view command) {
  const std::string upper = ToUpper(command);
  struct Simple {
    std::string_view Name;
    CommandKind Kind;
  };
  static constexpr Simple simple[] = {
      {"A", CommandKind::Add},
      {"F", CommandKind::Freshen},
      {"U", CommandKind::Update},
      {"M", CommandKind::Move},
      {"E", CommandKind::Extract},
      {"X", CommandKind::ExtractWithPaths},
      {"T", CommandKind::Test},
      {"P", CommandKind::Print},
      {"D", CommandKind::Delete},
      {"C", CommandKind::Comment},
      {"CW", CommandKind::WriteComment},
      {"K", CommandKind::Lock},
      {"R", CommandKind::Repair},
      {"RR", CommandKind::RecoveryRecord},
  };
  for (const Simple& entry : simple) {
    // Table hits carry no size and no module; "RR" alone matches here before the RR<n> check.
    if (upper == entry.Name) return CommandInfo{entry.Kind, 0, {}};
  }
  // Only RR1 to RR8 carry a size: "RR9" or "RR12" fall through and are refused.
  if (upper.size() == 3 && upper.starts_with("RR") && upper[2] >= '1' && upper[2] <= '8')
    return CommandInfo{CommandKind::RecoveryRecord, upper[2] - '0', {}};
  // The module is cut from the word as typed, not from upper, so it keeps its case; a bare "S" or
  // "s" falls to the next line.
  if (command.size() > 1 && (command[0] == 's' || command[0] == 'S'))
    return CommandInfo{CommandKind::Sfx, 0, std::string(command.substr(1))};
  if (upper == "S") return CommandInfo{CommandKind::Sfx, 0, {}};
  return std::nullopt;
}

bool IsAddLetter(std::string_view command) {
  return FirstLetterIn(command, "afumAFUM");
}

bool IsExtractLetter(std::string_view command) {
  return FirstLetterIn(command, "xXeE");
}

}  // namespace qob
