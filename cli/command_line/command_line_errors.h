#pragma once
// The problems found while parsing a command line, as the messages of the string table.

#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line/command_line_record.h"

namespace qob {

class CommandLineErrors {
 public:
  // "Unknown option \"%s\"" with the whole word (user error).
  void UnknownOption(std::string_view word);
  // "Unknown command \"%s\"" (user error).
  void UnknownCommand(std::string_view command);
  // "Cannot open %s" with the list file's name and the system's reason (open error).
  void CannotOpenList(const std::string& path, int error);
  // A user error with a message from the string table, optionally about a name
  // ("name: message").
  void UserError(const std::string& message, std::string_view about = {});

  // Whether text fits the record's text fields; "Path too long" about it when not.
  bool CheckLength(std::string_view text);

  const std::vector<CommandLineError>& All() const { return Errors; }
  bool Empty() const { return Errors.empty(); }
  // The worst exit code of the problems; 0 when there are none.
  int ExitCode() const;

 private:
  std::vector<CommandLineError> Errors;
};

}  // namespace qob
