/*
 * Collects command-line problems as message and exit-code pairs; each reporting method formats its
 * text and picks its code, and ExitCode reduces them to the worst one.
 */
#include "cli/command_line/command_line_errors.h"

#include <algorithm>
#include <system_error>

#include "core/operation/exit_code.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"

namespace qob {

void CommandLineErrors::UnknownOption(std::string_view word) {
  Errors.push_back({Text(TXT_UNKNOWN_OPTION, {word}), EXIT_USER_ERROR});
}

void CommandLineErrors::UnknownCommand(std::string_view command) {
  Errors.push_back({Text(TXT_UNKNOWN_COMMAND, {command}), EXIT_USER_ERROR});
}

void CommandLineErrors::CannotOpenList(const std::string& path, int error) {
  Errors.push_back(
      {Text(TXT_CANNOT_OPEN, {path}) + ": " + std::generic_category().message(error), EXIT_OPEN});
}

void CommandLineErrors::UserError(const std::string& message, std::string_view about) {
  // The name goes in front with ": ", as CheckLength does with the too-long text itself.
  std::string text = about.empty() ? message : std::string(about) + ": " + message;
  Errors.push_back({std::move(text), EXIT_USER_ERROR});
}

bool CommandLineErrors::CheckLength(std::string_view text) {
  // A text of exactly MAX_TEXT bytes still fits.
  if (text.size() <= CommandLineRecord::MAX_TEXT) return true;
  UserError(LoadText(TXT_PATH_TOO_LONG), text);
  return false;
}

int CommandLineErrors::ExitCode() const {
  int worst = EXIT_SUCCESS_CODE;
  // Codes are compared as numbers, so the highest wins, not the latest.
  for (const CommandLineError& error : Errors) worst = std::max(worst, error.ExitCode);
  return worst;
}

}  // namespace qob
