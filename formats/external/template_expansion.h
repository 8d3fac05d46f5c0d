#pragma once
// Expanding an external archiver's command template into the argument vector of one
// run. A template is split into words at spaces after its brace groups are settled;
// each word expands on its own, and a word that places entry names becomes one
// argument per name. Names are never split, joined or read by a shell: whatever an
// archive calls an entry reaches the tool as exactly one argument (or one list-file
// line), and nothing in it is expanded.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/interfaces/archive_types.h"

namespace qob {

// The room for names of %%F when the placeholder gives none, and its upper bound.
inline constexpr int DEFAULT_NAME_ROOM = 127;
inline constexpr int MAX_NAME_ROOM = 32256;

// What one request's runs share: the entries and where the runs have got to.
struct ExpansionContext {
  std::vector<ListItem> Entries;
  std::string Archive;
  std::string Password;
  std::string TempFolder;              // where list files go; the system's temporary folder
  int Cursor = -1;                     // the next entry to place; -1 before the first
  int LastPlaced = -1;                 // the entry placed last in this run
  std::optional<std::string> Pending;  // a folder's masked form still to place
  unsigned SuccessMax = 0;             // the highest exit code that counts as success

  // Whether the previous run left entries to place in another run.
  bool MoreToPlace() const { return Cursor != -1 && (Cursor < static_cast<int>(Entries.size()) || Pending); }
};

// One run's command.
struct ExpandedRun {
  std::vector<std::string> Arguments;
  std::string ListFile;  // the list file written for the run; the caller deletes it
  // Set when a list file could not be written: the run must not start.
  std::optional<std::string> ListFileFailed;
};

// The template with its brace groups settled: a group is kept (braces made spaces) when
// it places names and there are entries, or when one of its placeholders expands to
// something; otherwise it goes, braces and all.
std::string SettleBraces(std::string_view templateText, const ExpansionContext& context);

// Expands the template for the next run, moving the context's cursor past the names it
// placed and writing a list file when the template asks for one.
ExpandedRun ExpandRun(std::string_view templateText, ExpansionContext& context);

// The lines of a list file for the entries with the given modifiers, each ending in LF.
std::string ListFileText(const std::vector<ListItem>& entries, std::string_view modifiers);

// The command as a user reads it in a message: the arguments, spaced, those with
// spaces quoted.
std::string DisplayedCommand(const std::vector<std::string>& arguments);

}  // namespace qob
