#pragma once
// Parsing the words of a command line into a CommandLineRecord: the command line first,
// then the environment variable "qob", whose switches therefore add to the line's lists
// and override its other switches; then the completion, once.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_line/command_line_errors.h"
#include "cli/command_line/command_line_record.h"

namespace qob {

// The environment variable parsed after the command line, and the length from which its
// value is ignored.
inline constexpr const char* COMMAND_LINE_ENVIRONMENT_VARIABLE = "qob";
inline constexpr std::size_t MAX_ENVIRONMENT_LENGTH = 1023;

// What the parser takes from the program's settings.
struct CommandLineSettings {
  // New archives named without a folder by an adding command are made in this folder
  // when it is not empty (the window program's default folder for archives).
  std::string DefaultArchiveFolder;
};

class CommandLineParser {
 public:
  CommandLineParser(CommandLineRecord& record, CommandLineErrors& errors, const CommandLineSettings& settings)
      : Record(record), Errors(errors), Settings(settings) {}

  // One source of words, in order. "--" ends the switches of this source only.
  void ParseWords(const std::vector<std::string>& words);

  // Once, after every source: completes the archive name, upper-cases and checks the
  // command, and gives a command without file arguments the argument "*".
  void Complete();

 private:
  void ParsePositional(const std::string& word);
  bool TakeAsDestination(const std::string& word);
  void AddFileArgument(const std::string& word);

  CommandLineRecord& Record;
  CommandLineErrors& Errors;
  const CommandLineSettings& Settings;
};

struct ParsedCommandLine {
  CommandLineRecord Record;
  std::vector<CommandLineError> Errors;
  int ExitCode = 0;  // the worst of the errors' codes; 0 when there are none
};

// The whole parse: the program's arguments (without the program name), then the value of
// the environment variable when it is set and not longer than MAX_ENVIRONMENT_LENGTH,
// split into words; then the completion. The archive search is the caller's next step.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& environment,
                                   const CommandLineSettings& settings = {});

}  // namespace qob
