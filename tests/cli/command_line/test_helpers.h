/*
 * ParseAndConvert runs ParseCommandLine and then FillCommandData on its record, keeping the parse
 * result, command data and window answers together in one Converted; Messages reduces the errors
 * to their text so whole lists can be compared.
 */
#pragma once
// Parsing and conversion in one call, for the command-line tests.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line/command_data_from_record.h"
#include "cli/command_line/command_line_parser.h"
#include "core/operation/exit_code.h"

namespace qob::test {

struct Converted {
  ParsedCommandLine Parsed;
  CommandData Cmd;
  WindowAnswers Answers;
};

inline Converted ParseAndConvert(const std::vector<std::string>& words,
                                 const std::optional<std::string>& environment = std::nullopt,
                                 const CommandDefaults& defaults = {}) {
  Converted result;
  result.Parsed = ParseCommandLine(words, environment);
  // Conversion runs even when parsing reported errors, so tests can check what the valid switches
  // still set.
  FillCommandData(result.Parsed.Record, result.Cmd, result.Answers, defaults);
  return result;
}

// The messages of the errors, in order.
inline std::vector<std::string> Messages(const ParsedCommandLine& parsed) {
  std::vector<std::string> messages;
  for (const CommandLineError& error : parsed.Errors) messages.push_back(error.Message);
  return messages;
}

}  // namespace qob::test
