#include "cli/command_line/command_line_parser.h"

#include <filesystem>

#include "cli/command_line/archive_name.h"
#include "cli/command_line/commands.h"
#include "cli/command_line/list_file.h"
#include "cli/command_line/split_words.h"
#include "cli/command_line/switch_parser.h"
#include "core/file/file_system.h"
#include "core/file/find_file.h"
#include "core/resources/text_ids.h"
#include "core/resources/texts.h"
#include "core/text/case.h"

namespace qob {

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

bool IsExistingFolder(const std::string& name) {
  FindData data;
  return FindFile::FindOne(name, data) && data.IsDir;
}

// The name as a full path against the current folder, with "." and ".." resolved the
// way the name reads, so that the archive stays the same when the command changes
// folders later (extracting into a destination).
std::string FullPath(const std::string& name) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(name, error);
  return error ? name : full.lexically_normal().string();
}

}  // namespace

void CommandLineParser::ParseWords(const std::vector<std::string>& words) {
  Record.EndOfSwitches = false;
  for (const std::string& word : words) {
    // An empty word ("" typed on purpose) names nothing.
    if (word.empty()) continue;
    if (word[0] == '-' && !Record.EndOfSwitches) {
      ApplySwitch(word, Record, Errors);
    } else {
      ParsePositional(word);
    }
  }
  Record.EndOfSwitches = false;
}

void CommandLineParser::ParsePositional(const std::string& word) {
  if (TakeAsDestination(word)) return;
  if (Record.ArchiveName.empty()) {
    if (Errors.CheckLength(word)) Record.ArchiveName = word;
    return;
  }
  if (Record.Command.empty()) {
    // Two words: the first was the command after all.
    Record.Command = Record.ArchiveName;
    Record.ArchiveName.clear();
    if (word == ".") {
      Record.ArchiveName = word;
      return;
    }
    std::string name = word;
    const bool hasFolder = name.find('/') != std::string::npos;
    if (!hasFolder && IsAddLetter(Record.Command) && !Settings.DefaultArchiveFolder.empty())
      name = (std::filesystem::path(Settings.DefaultArchiveFolder) / name).string();
    name = FullPath(name);
    if (Errors.CheckLength(name)) Record.ArchiveName = name;
    return;
  }
  AddFileArgument(word);
}

// E and X take a word that ends with a separator, or the first word that names an
// existing folder, as the folder to extract to; R takes it as the folder for the
// repaired archive.
bool CommandLineParser::TakeAsDestination(const std::string& word) {
  const bool repair = Record.Command == "R" || Record.Command == "r";
  if (Record.Command.empty() || !(IsExtractLetter(Record.Command) || repair) || word == ".") return false;
  const bool endsWithSeparator = IsSeparator(word.back());
  if (!endsWithSeparator && !(Record.DestinationFolder.empty() && IsExistingFolder(word))) return false;
  std::string folder = word;
  // "/" and "C:\" keep their separator: without it they would name something else.
  if (endsWithSeparator && folder.size() >= 2 && folder[folder.size() - 2] != ':') folder.pop_back();
  if (Errors.CheckLength(folder)) Record.DestinationFolder = folder;
  return true;
}

void CommandLineParser::AddFileArgument(const std::string& word) {
  if (word == "*.*") {
    Record.FileArguments.emplace_back("*");
    return;
  }
  if (word[0] == '@' && !FileExists(word)) {
    const std::string path = word.substr(1);
    const ListFileLines list = ReadNameListFile(path);
    if (!list.Read()) {
      Errors.CannotOpenList(path, list.Error);
      return;
    }
    for (const std::string& line : list.Lines) {
      if (Errors.CheckLength(line)) Record.FileArguments.push_back(line);
    }
    return;
  }
  if (Errors.CheckLength(word)) Record.FileArguments.push_back(word);
}

void CommandLineParser::Complete() {
  const std::string completed = CompleteArchiveName(Record.ArchiveName);
  if (Errors.CheckLength(completed)) Record.ArchiveName = completed;
  if (Record.Command.empty()) return;

  const std::optional<CommandInfo> command = IdentifyCommand(Record.Command);
  // An unknown command is shown as it was typed.
  if (!command) {
    Errors.UnknownCommand(Record.Command);
    return;
  }
  Record.Command = ToUpper(Record.Command);
  if (command->Kind == CommandKind::Sfx) {
    // The module keeps the case it was typed in; the command is only "S".
    if (!command->SfxModule.empty()) Record.SfxModule = command->SfxModule;
    Record.Command = "S";
  }
  if (Record.FileArguments.empty()) {
    // Deleting everything, or writing the comment to a file named "*", is never what a
    // command without names meant.
    if (command->Kind == CommandKind::Delete || command->Kind == CommandKind::WriteComment) {
      Errors.UserError(LoadText(TXT_NO_FILES_SELECTED_FOR_OPERATION));
      return;
    }
    Record.FileArguments.emplace_back("*");
  }
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                                   const std::optional<std::string>& environment,
                                   const CommandLineSettings& settings) {
  ParsedCommandLine parsed;
  CommandLineErrors errors;
  CommandLineParser parser(parsed.Record, errors, settings);
  parser.ParseWords(arguments);
  if (environment && environment->size() <= MAX_ENVIRONMENT_LENGTH)
    parser.ParseWords(SplitCommandLine(*environment));
  parser.Complete();
  parsed.Errors = errors.All();
  parsed.ExitCode = errors.ExitCode();
  return parsed;
}

}  // namespace qob
